#include "jpeg/JpegdKernel.h"

#include <cstring>
#include <string>
#include <vector>

#include "framework/TaskArea.h"
#include "framework/VixoKernelRegistration.h"
#include "framework/VixoTools.h"
#include "geometry/GeometryInputs.h"
#include "geometry/GeometryKernelFrame.h"
#include "jpeg/VixoJpegdSoftDec.h"
#include "qvl_vixo_mpi/crop_resize_paste_executor.h"

namespace Vixo {

VIXO_REGIST_KERNEL(DECODE_JPEG, "DecodeJpeg", JpegdKernel);
VIXO_REGIST_KERNEL(DECODE_AND_CROP_JPEG, "DecodeAndCropJpeg", JpegdKernel);

namespace {

constexpr uint32_t kWidthAlign = 64;
constexpr uint32_t kHeightAlign = 16;
constexpr uint64_t kBytesPerPixel = 3;
constexpr uint32_t kOutputLayoutAttr = 6;  // the attribute that names the output's layout
constexpr uint32_t kDecoderSlots = 2;      // descriptors and argument slices of the decoder processor
constexpr uint32_t kTaskCount = 3;
constexpr uint32_t kSlicesPerRequest = 10;
constexpr size_t kStreamHeaderBytes = 2 * sizeof(uint64_t);  // offset and length of the JPEG bytes
constexpr size_t kCropValues = 4;

// The decoder's picture geometry: in 32-bit arithmetic, as the media library's records hold it.
uint32_t Align32(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

uint64_t Align64(uint64_t value, uint64_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// A workspace of aligned width x aligned height x 3 bytes, worked out in 64 bits: the device would
// otherwise get a block too small for the picture it writes.
uint32_t WorkspaceBytes(uint64_t width, uint64_t height, uint32_t& size)
{
    const uint64_t bytes = Align64(width, kWidthAlign) * Align64(height, kHeightAlign) * kBytesPerPixel;
    if (bytes > VIXO_MAX_UINT32) {
        VIXO_REPORT_INVALID_VALUE("workspaceSize", std::to_string(bytes),
                                  "A decoded picture of %llu x %llu needs %llu workspace bytes, more than 32 bits.",
                                  static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                                  static_cast<unsigned long long>(bytes));
        return VIXO_FAILED;
    }
    size = static_cast<uint32_t>(bytes);
    return 0;
}

// The workspace block of "DecodeJpeg", sized from its output picture (read with the layout
// attribute).
uint32_t OutputBlockBytes(const zu_imc_pic_info& output, uint32_t& size)
{
    return WorkspaceBytes(output.picture_width_stride, output.picture_height_stride, size);
}

// What the stream's JPEG header says of its picture, read on the host.
struct JpegHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t subsampling = JPEGD_SUBSAMPLING_UNSUPPORTED;
};

// False when libjpeg cannot read the header.
bool ReadHeader(const zu_img_stream_enhance& stream, JpegHeader& header)
{
    VixoJpegdSoftDec dec;
    std::memset(static_cast<void*>(&dec), 0, sizeof(dec));
    dec.inData_ = static_cast<const uint8_t*>(stream.host_addr);
    dec.inDataLen_ = static_cast<uint32_t>(stream.stream_size);
    dec.precisionUp_ = 2;
    dec.outFormat_ = JPEGD_FORMAT_UNSET;
    dec.rotFormat_ = JPEGD_FORMAT_UNSET;
    dec.orientation_ = 1;
    dec.srcSubsampling_ = 100;
    if (dec.CreateJpegDecompress() != 0) {
        return false;
    }
    const int parsed = dec.JpegdSoftParseHeader();
    if (parsed == 0) {
        (void)dec.JpegdSoftParseFormat();
    }
    dec.DestroyJpegDecompress();
    header.width = dec.width_;
    header.height = dec.height_;
    header.subsampling = dec.srcSubsampling_;
    return parsed == 0;
}

// The least a decode of the header's picture writes, in halves of a byte per aligned pixel: the
// decoder writes 4:2:0 and 4:4:0 as 4:2:0, 4:2:2 as 4:2:2, 4:4:4 as 4:4:4 and grey as Y alone,
// so a sampling of another kind is charged no more than grey. An early refusal on this estimate
// never refuses a decode that fits; the decoder's own answer is held against the block later.
uint64_t DecodedBytes(const JpegHeader& header)
{
    uint64_t halves = 2;
    switch (header.subsampling) {
        case JPEGD_SUBSAMPLING_420:
        case JPEGD_SUBSAMPLING_440:
            halves = 3;
            break;
        case JPEGD_SUBSAMPLING_422:
            halves = 4;
            break;
        case JPEGD_SUBSAMPLING_444:
            halves = 2 * kBytesPerPixel;
            break;
        default:
            break;
    }
    return Align64(header.width, kWidthAlign) * Align64(header.height, kHeightAlign) * halves / 2;
}

std::string PictureText(uint32_t width, uint32_t height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

JpegdKernel::JpegdKernel() : jpegdProcessor_(Jpegd::JpegdProcessor::Instance()) {}

JpegdKernel::~JpegdKernel() = default;

uint32_t JpegdKernel::GetJpegStreamInfo(const std::shared_ptr<VixoOpsDesc>& desc)
{
    VIXO_LOGD("enter get jpeg stream info.");
    kort::VixoContext* ctx = desc->GetDesc();
    VIXO_TAKE_INPUT_OR_FAIL(tensor, ctx, 0, "input0Tensor");
    VIXO_TAKE_INPUT_DATA_OR_FAIL(data, tensor, "input0Data");
    VIXO_REQUIRE_INPUT_BYTES(tensor, "input0Data", kStreamHeaderBytes);
    uint64_t header[2] = {};
    std::memcpy(header, data, sizeof(header));
    const uint64_t offset = header[0];
    const uint64_t length = header[1];
    const uint64_t held = tensor->GetTensorData().size;
    if (offset > held || length > held - offset) {
        VIXO_REPORT_INVALID_VALUE("jpegStream", std::to_string(offset) + "+" + std::to_string(length),
                                  "JPEG bytes at offset %llu with length %llu do not lie within the %llu bytes of "
                                  "input 0.",
                                  static_cast<unsigned long long>(offset), static_cast<unsigned long long>(length),
                                  static_cast<unsigned long long>(held));
        return VIXO_FAILED;
    }
    jpegStream_.host_addr = static_cast<const uint8_t*>(data) + offset;
    jpegStream_.stream_size = length;
    if (!headerOnly_) {
        const std::vector<void*> ioAddrs = desc->GetIOAddr();
        if (ioAddrs.empty() || ioAddrs[0] == nullptr) {
            VIXO_REPORT_NULL_ARG("input0Addr");
            return VIXO_FAILED;
        }
        jpegStream_.device_addr = static_cast<const uint8_t*>(ioAddrs[0]) + offset;
    }
    return 0;
}

uint32_t JpegdKernel::UpdatePicInfoByJpegHeader()
{
    JpegHeader header;
    if (!ReadHeader(jpegStream_, header)) {
        VIXO_REPORT_INNER_ERR("Fail to read jpeg head.");
        return VIXO_FAILED;
    }
    uint32_t size = 0;
    if (WorkspaceBytes(header.width, header.height, size) != 0) {
        return VIXO_FAILED;
    }
    jpegPicInfo_.width = header.width;
    jpegPicInfo_.height = header.height;
    jpegPicInfo_.width_stride = Align32(header.width, kWidthAlign);
    jpegPicInfo_.height_stride = Align32(header.height, kHeightAlign);
    jpegPicInfo_.buffer_size = size;
    VIXO_LOGD("jpeg pixel_format %u, w x h [%u, %u], stride [%u, %u], bufSize %u",
              static_cast<uint32_t>(jpegPicInfo_.pixel_format), jpegPicInfo_.width, jpegPicInfo_.height,
              jpegPicInfo_.width_stride, jpegPicInfo_.height_stride, jpegPicInfo_.buffer_size);
    return 0;
}

uint32_t JpegdKernel::CalcWorkSpaceMemSize(const std::shared_ptr<VixoOpsDesc>& desc, size_t& size)
{
    if (desc->GetType() == "DecodeJpeg") {
        zu_imc_pic_info pic{};
        if (desc->GetOpPicShapeInfoByAttr(pic, false, 0, kOutputLayoutAttr) != 0) {
            VIXO_REPORT_INNER_ERR("Get jpegdPicInfo failed \n");
            return VIXO_FAILED;
        }
        uint32_t bytes = 0;
        if (OutputBlockBytes(pic, bytes) != 0) {
            return VIXO_FAILED;
        }
        size = bytes;
    } else {
        headerOnly_ = true;
        if (GetJpegStreamInfo(desc) != 0) {
            VIXO_REPORT_INNER_ERR("Get JpegStreamInfo fail.");
            return VIXO_FAILED;
        }
        if (UpdatePicInfoByJpegHeader() != 0) {
            VIXO_REPORT_INNER_ERR("Get jpegdPicInfo failed.");
            return VIXO_FAILED;
        }
        size = jpegPicInfo_.buffer_size;
    }
    VIXO_LOGD("JpegdKernel CalcWorkSpaceMemSize: %zu", size);
    return 0;
}

uint32_t JpegdKernel::GetJpegPicInfo(const std::shared_ptr<VixoOpsDesc>& desc)
{
    VIXO_LOGD("enter get jpeg pic info.");
    zu_imc_pic_info pic{};
    if (desc->GetOpPicInfoByAttr(pic, false, kOutputLayoutAttr) != 0) {
        VIXO_REPORT_INNER_ERR("get dst pic info fail.");
        return VIXO_FAILED;
    }
    void* block = nullptr;
    if (desc->GetWorkSpaceMem(block, 0) != 0 || desc->GetWorkSpaceMemSize(blockBytes_, 0) != 0) {
        VIXO_REPORT_INNER_ERR("Get workSpaceMem failed \n");
        return VIXO_FAILED;
    }
    // The decoder fills in the decoded format; the buffer size stays as the new object holds it.
    jpegPicInfo_.width = pic.picture_width;
    jpegPicInfo_.height = pic.picture_height;
    jpegPicInfo_.width_stride = Align32(pic.picture_width, kWidthAlign);
    jpegPicInfo_.height_stride = Align32(pic.picture_height, kHeightAlign);
    jpegPicInfo_.pixel_format = PIXEL_FORMAT_UNKNOWN;
    jpegPicInfo_.buffer_addr = block;
    jpegPicInfo_.reserved[0] = 0;
    jpegPicInfo_.reserved[1] = 0;
    return 0;
}

void JpegdKernel::GetImcSrcPic()
{
    imcSrcPic_.picture_address = jpegPicInfo_.buffer_addr;
    imcSrcPic_.picture_buffer_size = jpegPicInfo_.buffer_size;
    imcSrcPic_.picture_width = jpegPicInfo_.width;
    imcSrcPic_.picture_height = jpegPicInfo_.height;
    imcSrcPic_.picture_width_stride = jpegPicInfo_.width_stride;
    imcSrcPic_.picture_height_stride = jpegPicInfo_.height_stride;
    imcSrcPic_.picture_format = jpegPicInfo_.pixel_format;
}

uint32_t JpegdKernel::GetCropConfig(kort::VixoContext* ctx)
{
    VIXO_TAKE_INPUT_OR_FAIL(tensor, ctx, 1, "input1Tensor");
    VIXO_TAKE_INPUT_DATA_OR_FAIL(data, tensor, "cropData");
    VIXO_REQUIRE_INPUT_BYTES(tensor, "cropData", kCropValues * sizeof(uint32_t));
    uint32_t d[kCropValues] = {};
    std::memcpy(d, data, sizeof(d));
    // Input order top, left, height, width; the window keeps top, left, width, height.
    cropWindow_[0] = d[0];
    cropWindow_[1] = d[1];
    cropWindow_[2] = d[3];
    cropWindow_[3] = d[2];
    hasCrop_ = true;
    VIXO_LOGD("crop region:top_offset:%u, left_offset:%u, crop_height:%u, crop_width:%u.", d[0], d[1], d[2], d[3]);
    return 0;
}

uint32_t JpegdKernel::BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc)
{
    headerOnly_ = false;
    if (GetJpegStreamInfo(desc) != 0) {
        VIXO_REPORT_INNER_ERR("Build JpegStreamInfo fail.");
        return VIXO_FAILED;
    }
    if (GetJpegPicInfo(desc) != 0) {
        VIXO_REPORT_INNER_ERR("Build dst pic info fail.");
        return VIXO_FAILED;
    }
    GetImcSrcPic();
    if (desc->GetOpPicInfoByAttr(cropInfo_.dest_pic_info, false, kOutputLayoutAttr) != 0) {
        VIXO_REPORT_INNER_ERR("Build dst pic info fail.");
        return VIXO_FAILED;
    }
    if (desc->GetType() == "DecodeJpeg" && CheckDecodedPictureFits() != 0) {
        VIXO_REPORT_INNER_ERR("Check decoded pic size fail.");
        return VIXO_FAILED;
    }
    if (desc->GetType() == "DecodeAndCropJpeg" && GetCropConfig(desc->GetDesc()) != 0) {
        VIXO_REPORT_INNER_ERR("Get Crop info fail.");
        return VIXO_FAILED;
    }
    return 0;
}

// The decoder writes the stream's whole picture into workspace block 0, whatever the output's size,
// and is told no buffer size: a picture whose header already shows it needs more than the block is
// refused before the decoder is set up.
uint32_t JpegdKernel::CheckDecodedPictureFits() const
{
    JpegHeader header;
    if (!ReadHeader(jpegStream_, header)) {
        VIXO_REPORT_INNER_ERR("Fail to read jpeg head.");
        return VIXO_FAILED;
    }
    const std::string picture = PictureText(header.width, header.height);
    return CheckWorkSpaceHolds(0, blockBytes_, DecodedBytes(header), "decodedPicture", picture,
                               "The JPEG header's picture of " + picture)
               ? 0
               : VIXO_FAILED;
}

// The decoder reads the stream itself, and what it reports is what it writes into block 0.
uint32_t JpegdKernel::CheckDecodeHeld() const
{
    const std::string picture = PictureText(imcSrcPic_.picture_width, imcSrcPic_.picture_height);
    const uint32_t format = static_cast<uint32_t>(imcSrcPic_.picture_format);
    if (imcSrcPic_.picture_buffer_size == 0) {
        VIXO_REPORT_INVALID_VALUE("decodedPicture", picture,
                                  "The decoded picture of %s in format %u has no known size, workspace block 0 holds "
                                  "%zu.",
                                  picture.c_str(), format, blockBytes_);
        return VIXO_FAILED;
    }
    return CheckWorkSpaceHolds(0, blockBytes_, imcSrcPic_.picture_buffer_size, "decodedPicture", picture,
                               "The decoded picture of " + picture + " in format " + std::to_string(format))
               ? 0
               : VIXO_FAILED;
}

void JpegdKernel::UpdateImcCropInfo()
{
    // Without a window the crop is the output's size from the top left: the source picture still
    // holds the output's width and height here, from before the decoder processor ran.
    cropInfo_.top_offset = hasCrop_ ? cropWindow_[0] : 0;
    cropInfo_.left_offset = hasCrop_ ? cropWindow_[1] : 0;
    cropInfo_.crop_width = hasCrop_ ? cropWindow_[2] : imcSrcPic_.picture_width;
    cropInfo_.crop_height = hasCrop_ ? cropWindow_[3] : imcSrcPic_.picture_height;
    imcSrcPic_.picture_width = jpegPicInfo_.width;
    imcSrcPic_.picture_height = jpegPicInfo_.height;
    imcSrcPic_.picture_format = jpegPicInfo_.pixel_format;
    zu_pic_info laidOut{nullptr, 0, imcSrcPic_.picture_width, imcSrcPic_.picture_height, 0, 0,
                        imcSrcPic_.picture_format};
    ConfigureStrideAndBufferSize(laidOut, kWidthAlign, kHeightAlign);
    imcSrcPic_.picture_width_stride = laidOut.picture_width_stride;
    imcSrcPic_.picture_height_stride = laidOut.picture_height_stride;
    imcSrcPic_.picture_buffer_size = laidOut.picture_buffer_size;
    VIXO_LOGD("update imc info, srcPic format %u, w x h [%u, %u], bufSize %u, stride [%u, %u].",
              static_cast<uint32_t>(imcSrcPic_.picture_format), imcSrcPic_.picture_width, imcSrcPic_.picture_height,
              imcSrcPic_.picture_buffer_size, imcSrcPic_.picture_width_stride, imcSrcPic_.picture_height_stride);
    const zu_imc_pic_info& dst = cropInfo_.dest_pic_info;
    VIXO_LOGD("update imc info, dstPic format %u, w x h [%u, %u], bufSize %u, crop region [%u, %u, %u, %u]",
              static_cast<uint32_t>(dst.picture_format), dst.picture_width, dst.picture_height,
              dst.picture_buffer_size, cropInfo_.top_offset, cropInfo_.left_offset, cropInfo_.crop_width,
              cropInfo_.crop_height);
}

// The crop step: its descriptor in the third slot, its arguments after the decoder's two slices.
uint32_t JpegdKernel::BuildCropCmdlist(VixoSqeInfoInter& sqeInfo, uint32_t singleArgsSize)
{
    UpdateImcCropInfo();
    Imc::CropResizePaddingPasteExecutor executor(imcSrcPic_, *checker_);
    executor.SetBlkDimNum();
    if (!Check32kResolutionLimit(imcSrcPic_.picture_width, imcSrcPic_.picture_height) ||
        !CheckSupportedYUVFormat(imcSrcPic_.picture_format) || !Check32kDstPicParams(cropInfo_.dest_pic_info) ||
        CheckDecodeHeld() != 0) {
        return VIXO_FAILED;
    }
    bool split = false;
    if (!executor.SetCropParaForSplit(cropInfo_, split)) {
        VIXO_REPORT_INNER_ERR("Set crop user para fail, please check.");
        return VIXO_FAILED;
    }
    const uint32_t limit = GeometryArgsLimit(ArgsLimitRule::CAPPED_UNLESS_SPLIT, sqeInfo, split);
    uint8_t* sqe = static_cast<uint8_t*>(sqeInfo.sqePtr) + kDecoderSlots * VIXO_SQE_BYTES;
    uint8_t* args = static_cast<uint8_t*>(sqeInfo.argsPtr) + static_cast<size_t>(kDecoderSlots) * singleArgsSize;
    const uint32_t code =
        imcProcessor_->CreateTlvListForOpKernel(executor, reinterpret_cast<uint32_t*>(sqe), args, limit, true);
    sqeInfo.sqeNum = kTaskCount;
    return code;
}

uint32_t JpegdKernel::BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo)
{
    VIXO_LOGD("enter jpegd build cmdlist.");
    if (imcProcessor_ == nullptr) {
        VIXO_REPORT_INNER_ERR("imcProcessor_ is nullptr");
        return VIXO_FAILED;
    }
    if (jpegdProcessor_ == nullptr) {
        VIXO_REPORT_INNER_ERR("jpegdProcessor_ is nullptr");
        return VIXO_FAILED;
    }
    const uint32_t single = sqeInfo.argsSize / kSlicesPerRequest;
    if (single != JPEGD_ARGS_SIZE) {
        VIXO_REPORT_INVALID_VALUE("singleArgsSize", std::to_string(single),
                                  "singleArgsSize:%u should equals to ARGS_SIZE %u", single, JPEGD_ARGS_SIZE);
        return VIXO_FAILED;
    }
    // The three descriptors are written side by side: a smaller task area would be overrun.
    if (!TaskAreaHolds(sqeInfo, kTaskCount)) {
        return VIXO_FAILED;
    }
    const uint32_t code = jpegdProcessor_->CreateTlvListForOpKernel(
        &jpegStream_, &jpegPicInfo_, static_cast<uint32_t*>(sqeInfo.sqePtr), sqeInfo.argsPtr, kDecoderSlots * single);
    if (code != 0) {
        VIXO_REPORT_INNER_ERR("Build jpegd cmdlist failed, please check.");
        return code;
    }
    const uint32_t result = BuildCropCmdlist(sqeInfo, single);
    VIXO_LOGD("exit jpegd build cmdlist.");
    return result;
}

}  // namespace Vixo
