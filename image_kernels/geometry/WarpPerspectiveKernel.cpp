/*
 * Sizes, fills and uses a remap table for a perspective warp. The workspace request works from the
 * output's shape alone, while BuildVixoArgs reads both pictures, then the interpolation and
 * border, and last has the table built. That order matters, since the table step reads the picture
 * sizes and the interpolation code from the members the earlier steps filled.
 * BuildCmdlistBySqeInfo then makes the tasks from the same members, so it has to come after a
 * successful BuildVixoArgs.
 */
#include "geometry/WarpPerspectiveKernel.h"

#include <cstring>
#include <string>
#include <vector>

#include "framework/TaskStream.h"
#include "framework/VixoKernelRegistration.h"
#include "framework/VixoTools.h"
#include "geometry/GeometryInputs.h"
#include "geometry/GeometryKernelFrame.h"
#include "geometry/GeometryKeywords.h"
#include "geometry/WarpAffineTasks.h"
#include "qvl_vixo_mpi/warp_affine_executor.h"

namespace Vixo {

VIXO_REGIST_KERNEL(WARP_PERSPECTIVE, "WarpPerspective", WarpPerspectiveKernel);

namespace {

// Attribute positions in the op's description. The constant's attribute is read only when the
// border is BORDER_CONSTANT.
constexpr uint32_t kInterpolationAttr = 2;
constexpr uint32_t kBorderAttr = 3;
constexpr uint32_t kConstantAttr = 4;
constexpr uint32_t kLayoutAttr = 5;
constexpr size_t kCoeffs = 9;
constexpr size_t kMatrixBytes = kCoeffs * sizeof(double);
constexpr uint64_t kLutBytesPerPixel = 8;

// The cast widens the product before it is multiplied: in 32 bits, 32768 x 32768 x 8 (2^33) would
// wrap to 0. An output of 1920 x 1080 gives 16588800 bytes.
uint64_t LutBytes(const zu_imc_pic_info& dst)
{
    return static_cast<uint64_t>(dst.picture_width) * dst.picture_height * kLutBytesPerPixel;
}

}  // namespace

WarpPerspectiveKernel::~WarpPerspectiveKernel() = default;

// Sets no upper limit on the table; the 32-bit limit is applied in GetRemapLut. On failure the
// caller's size is left unchanged.
uint32_t WarpPerspectiveKernel::CalcWorkSpaceMemSize(const std::shared_ptr<VixoOpsDesc>& desc, size_t& size)
{
    if (desc->GetOpPicShapeInfoByAttr(dstPicInfo_, false, 0, kLayoutAttr) != 0) {
        VIXO_REPORT_INNER_ERR("Fail to get Perspective dst pic info from op desc.");
        return VIXO_FAILED;
    }
    size = static_cast<size_t>(LutBytes(dstPicInfo_));
    VIXO_LOGD("For op Perspective, workspace memSize is %zu", size);
    return 0;
}

uint32_t WarpPerspectiveKernel::GetTransformConfig(const std::shared_ptr<VixoOpsDesc>& desc)
{
    std::string mode;
    std::string border;
    if (desc->GetStringAttr(mode, kInterpolationAttr) != 0) {
        VIXO_REPORT_INNER_ERR("Get WarpPerspective interpolationMode Attr fail.");
        return VIXO_FAILED;
    }
    // The code is written straight into the settings, which both the table builder and the remap
    // task later receive.
    if (!FindKeywordCode(BilinearNearestCodes(), mode, transformConfig_.interpolation)) {
        VIXO_REPORT_INVALID_VALUE("interpolationMode", mode,
                                  "Only support bilinear and nearest, current interpolation is %s.", mode.c_str());
        return VIXO_FAILED;
    }
    if (desc->GetStringAttr(border, kBorderAttr) != 0) {
        VIXO_REPORT_INNER_ERR("Get WarpPerspective borderType Attr fail.");
        return VIXO_FAILED;
    }
    // The match is exact and includes the prefix, so plain "CONSTANT" is refused.
    if (border == "BORDER_CONSTANT") {
        float value = 0.0F;
        if (desc->GetFloatAttr(value, kConstantAttr) != 0) {
            VIXO_REPORT_INNER_ERR("Get WarpPerspective constantValue Attr fail.");
            return VIXO_FAILED;
        }
        SetConstantBorder(transformConfig_, value);
        return 0;
    }
    // No fill value is read or set for this border.
    if (border == "BORDER_REPLICATE") {
        transformConfig_.border_type = TRANSFORM_BORDER_EDGE;
        return 0;
    }
    VIXO_REPORT_INVALID_VALUE("borderType", border, "Only support CONSTANT and REPLICATE, current border_type is %s.",
                              border.c_str());
    return VIXO_FAILED;
}

// Needs both picture infos and the interpolation code in place. Everything is checked before the
// builder runs, because the builder is handed a bare address to write to.
uint32_t WarpPerspectiveKernel::GetRemapLut(const std::shared_ptr<VixoOpsDesc>& desc)
{
    VIXO_TAKE_CONTEXT_OR_FAIL(ctx, desc);
    VIXO_TAKE_INPUT_OR_FAIL(matrixTensor, ctx, 1, "input1Tensor");
    const size_t held = matrixTensor->GetTensorData().size;
    VIXO_LOGD("input1Size is %zu", held);
    // Nine doubles take 72 bytes. A larger tensor is accepted and the bytes after the first 72 are
    // ignored.
    if (held < kMatrixBytes) {
        VIXO_REPORT_INVALID_VALUE("Input1 tensor size", std::to_string(held),
                                  "Perspective kernel, Input1 tensor size %zu shouldn't be less than %zu.", held,
                                  kMatrixBytes);
        return VIXO_FAILED;
    }
    VIXO_TAKE_INPUT_DATA_OR_FAIL(matrixData, matrixTensor, "matrix");
    std::vector<double> coeffs(kCoeffs);
    for (size_t i = 0; i < kCoeffs; ++i) {
        // Copying bytes avoids assuming that the tensor's data is aligned for double.
        std::memcpy(&coeffs[i], static_cast<const uint8_t*>(matrixData) + i * sizeof(double), sizeof(double));
        // The log shows the exact bit pattern, with no rounding: 1.0 appears as 3ff0000000000000.
        uint64_t bits = 0;
        std::memcpy(&bits, &coeffs[i], sizeof(bits));
        VIXO_LOGD("coeffs[%u] is %llx", static_cast<unsigned int>(i), static_cast<unsigned long long>(bits));
    }
    void* lutAddr = nullptr;
    if (desc->GetWorkSpaceMem(lutAddr, 0) != 0) {
        VIXO_REPORT_INNER_ERR("Get workSpaceMem failed.");
        return VIXO_FAILED;
    }
    // A successful call is not taken as proof of an address, so null is refused separately.
    if (lutAddr == nullptr) {
        VIXO_REPORT_INVALID_VALUE("workSpaceMem", "nullptr", "Workspace block %u has no address.", 0U);
        return VIXO_FAILED;
    }
    // The table is built into block 0, which a separate request sized from the output shape.
    const uint64_t lutBytes = LutBytes(dstPicInfo_);
    // The table record keeps its size in 32 bits, and the cast below would cut a larger value. At
    // 8 bytes a pixel, a 23170 x 23170 output still fits and 23171 x 23171 is refused.
    if (lutBytes > VIXO_MAX_UINT32) {
        VIXO_REPORT_INVALID_VALUE("lutSize", std::to_string(lutBytes), "Remap table of %llu bytes does not fit 32 bits.",
                                  static_cast<unsigned long long>(lutBytes));
        return VIXO_FAILED;
    }
    // The size is worked out again from the current output picture, so the block is held against
    // what this table really needs.
    if (!CheckWorkSpaceHolds(desc, 0, lutBytes, "lutSize", std::to_string(lutBytes), "The remap table")) {
        return VIXO_FAILED;
    }
    remapLut_.lut_address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(lutAddr));
    remapLut_.src_width = srcPicInfo_.picture_width;
    remapLut_.src_height = srcPicInfo_.picture_height;
    remapLut_.dst_width = dstPicInfo_.picture_width;
    remapLut_.dst_height = dstPicInfo_.picture_height;
    remapLut_.reserved = 0;
    remapLut_.lut_size = static_cast<uint32_t>(lutBytes);
    void* stream = TaskStream(ctx);
    if (stream == nullptr) {
        VIXO_REPORT_INNER_ERR("stream is nullptr.");
        return VIXO_FAILED;
    }
    // This executor gets no pictures, as it only builds the table; the task's own executor is made
    // in BuildCmdlistBySqeInfo.
    Imc::WarpAffineExecutor tableBuilder(*checker_);
    if (!tableBuilder.GetPerspectiveLutForExCpy(coeffs, remapLut_, transformConfig_.interpolation, stream)) {
        VIXO_REPORT_INNER_ERR("get perspective lut fail, please check.");
        return VIXO_FAILED;
    }
    return 0;
}

uint32_t WarpPerspectiveKernel::BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc)
{
    if (GetInOutputPicInfo(desc, srcPicInfo_, dstPicInfo_, kLayoutAttr) != 0) {
        VIXO_REPORT_INNER_ERR("build src or dst pic info failed.");
        return VIXO_FAILED;
    }
    if (GetTransformConfig(desc) != 0) {
        VIXO_REPORT_INNER_ERR("Get transform_config info fail.");
        return VIXO_FAILED;
    }
    if (GetRemapLut(desc) != 0) {
        VIXO_REPORT_INNER_ERR("Get RemapLut fail.");
        return VIXO_FAILED;
    }
    return 0;
}

uint32_t WarpPerspectiveKernel::BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo)
{
    VIXO_GEOMETRY_REQUIRE_PROCESSOR(imcProcessor_, VIXO_FAILED);
    if (!CheckSrcPicParams(srcPicInfo_) || !CheckDstPicParams(dstPicInfo_)) {
        return VIXO_FAILED;
    }
    Imc::WarpAffineExecutor executor(srcPicInfo_, dstPicInfo_, *checker_);
    // The task gets the table in place of a matrix, and the border settings reach the engine here.
    executor.SetRemapPara(remapLut_, transformConfig_);
    SplitPlanarRgbSource(executor, srcPicInfo_);
    return CreateGeometryTasks(*imcProcessor_, executor, sqeInfo,
                               GeometryArgsLimit(ArgsLimitRule::FIXED, sqeInfo, false), false);
}

}  // namespace Vixo
