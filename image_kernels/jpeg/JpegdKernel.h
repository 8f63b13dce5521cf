#ifndef VIXO_JPEG_JPEGD_KERNEL_H
#define VIXO_JPEG_JPEGD_KERNEL_H

// "DecodeJpeg" and "DecodeAndCropJpeg": the JPEG decoder's two task descriptors decode the stream
// of input 0 into workspace block 0, and a crop step's third descriptor cuts the decoded picture
// (the output's size from the top left, or the window of input 1) into the output picture. The
// three are launched together. The workspace of "DecodeAndCropJpeg" is sized from the JPEG header,
// parsed on the host; that of "DecodeJpeg" from the output's shape.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "framework/VixoKernel.h"
#include "qvl_vixo_mpi/crop_resize_records.h"
#include "qvl_vixo_mpi/jpegd_processor.h"

namespace Vixo {

// Bytes of argument area that belong to one task descriptor: a tenth of the request's.
constexpr uint32_t JPEGD_ARGS_SIZE = 20480;

class VIXO_EXPORT JpegdKernel : public VixoKernel {
public:
    JpegdKernel();
    ~JpegdKernel() override;
    uint32_t BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc) override;
    uint32_t CalcWorkSpaceMemSize(const std::shared_ptr<VixoOpsDesc>& desc, size_t& size) override;
    uint32_t BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo) override;

private:
    uint32_t GetJpegStreamInfo(const std::shared_ptr<VixoOpsDesc>& desc);
    uint32_t GetJpegPicInfo(const std::shared_ptr<VixoOpsDesc>& desc);
    void GetImcSrcPic();
    uint32_t GetCropConfig(kort::VixoContext* ctx);
    uint32_t UpdatePicInfoByJpegHeader();
    uint32_t CheckDecodedPictureFits() const;
    void UpdateImcCropInfo();
    uint32_t CheckDecodeHeld() const;
    uint32_t BuildCropCmdlist(VixoSqeInfoInter& sqeInfo, uint32_t singleArgsSize);

    std::shared_ptr<Jpegd::JpegdProcessor> jpegdProcessor_;
    zu_img_stream_enhance jpegStream_{};
    zu_vdec_pic_info jpegPicInfo_{};
    zu_imc_pic_info imcSrcPic_{};
    zu_imc_crop_region_info cropInfo_{};
    size_t blockBytes_ = 0;  // workspace block 0 as the runtime made it
    uint32_t cropWindow_[4] = {};  // top, left, width, height
    bool hasCrop_ = false;
    bool headerOnly_ = false;
};

}  // namespace Vixo

#endif
