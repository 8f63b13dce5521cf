/*
 * Turns a request with a 2x3 matrix into warp-affine tasks in two steps. BuildVixoArgs fills the
 * picture records, then the interpolation, border and matrix, and keeps them all in members.
 * BuildCmdlistBySqeInfo reads nothing from the request itself; it passes those members to
 * BuildWarpAffineTasks, so it needs a successful BuildVixoArgs before it.
 */
#include "geometry/WarpAffineV2Kernel.h"

#include <cstring>
#include <string>

#include "framework/VixoKernelRegistration.h"
#include "geometry/GeometryInputs.h"
#include "geometry/GeometryKernelFrame.h"
#include "geometry/GeometryKeywords.h"
#include "geometry/WarpAffineTasks.h"

namespace Vixo {

VIXO_REGIST_KERNEL(WARP_AFFINE_V2, "WarpAffineV2", WarpAffineV2Kernel);

namespace {

// Positions in this operator's attribute list. WarpPerspective counts differently: its
// interpolation is attribute 2 and its layout attribute 5.
constexpr size_t kInterpolationAttr = 0;
constexpr size_t kPaddingModeAttr = 1;
constexpr size_t kPaddingValueAttr = 2;
constexpr uint32_t kLayoutAttr = 3;
constexpr uint32_t kMatrixRows = 2;
constexpr uint32_t kMatrixCols = 3;
// 2 * 3 * 4 = 24 bytes.
constexpr uint32_t kMatrixBytes = kMatrixRows * kMatrixCols * sizeof(float);

}  // namespace

WarpAffineV2Kernel::~WarpAffineV2Kernel() = default;

uint32_t WarpAffineV2Kernel::GetWarpAffineV2Config(const std::shared_ptr<VixoOpsDesc>& desc)
{
    VIXO_TAKE_CONTEXT_OR_FAIL(ctx, desc);
    VIXO_TAKE_NODE_ATTRS_OR_FAIL(attrs, ctx);
    VIXO_TAKE_TEXT_ATTR_OR_FAIL(interpolation, *attrs, kInterpolationAttr, "interpolation");
    if (!FindKeywordCode(BilinearNearestCodes(), interpolation, transformConfig_.interpolation)) {
        VIXO_REPORT_INVALID_VALUE("interpolation", interpolation,
                                  "Only support bilinear and nearest, current interpolation is %s.", interpolation);
        return VIXO_FAILED;
    }
    VIXO_TAKE_TEXT_ATTR_OR_FAIL(paddingMode, *attrs, kPaddingModeAttr, "paddingMode");
    // The comparison is exact and case-sensitive, so "Constant" is refused too.
    if (std::strcmp(paddingMode, "constant") != 0) {
        VIXO_REPORT_INVALID_VALUE("paddingMode", paddingMode, "Only support padding constant mode, current mode is %s.",
                                  paddingMode);
        return VIXO_FAILED;
    }
    float fill = 0.0F;
    if (!AttrScalar(*attrs, kPaddingValueAttr, fill)) {
        VIXO_REPORT_NULL_ARG("paddingValue");
        return VIXO_FAILED;
    }
    SetConstantBorder(transformConfig_, fill);
    VIXO_TAKE_INPUT_OR_FAIL(matrixTensor, ctx, 1, "inputMatrixTensor");
    VIXO_TAKE_INPUT_DATA_OR_FAIL(matrixData, matrixTensor, "matrixPtr");
    const size_t held = matrixTensor->GetTensorData().size;
    // This must pass before the copy below, which reads exactly 24 bytes: 23 are refused, and
    // anything past 24 is ignored.
    if (held < kMatrixBytes) {
        VIXO_REPORT_INVALID_VALUE("Tensor data size", std::to_string(held), "Tensor data size should be >= %u.",
                                  kMatrixBytes);
        return VIXO_FAILED;
    }
    // Clears what an earlier request left, so that entries the loop does not write are zero.
    transformMatrix_ = zu_transform_matrix{};
    const uint8_t* values = static_cast<const uint8_t*>(matrixData);
    for (uint32_t i = 0; i < kMatrixRows; ++i) {
        for (uint32_t j = 0; j < kMatrixCols; ++j) {
            // Row 1, column 2 reads at byte (3 * 1 + 2) * 4 = 20, the last float of the 24.
            // Copying bytes puts no alignment demand on the tensor's data.
            std::memcpy(&transformMatrix_.matrix[i][j], values + (kMatrixCols * i + j) * sizeof(float), sizeof(float));
            VIXO_LOGD("transformMatrix_.matrix i{%u}j{%u} : {%f}", i, j,
                      static_cast<double>(transformMatrix_.matrix[i][j]));
        }
    }
    return 0;
}

uint32_t WarpAffineV2Kernel::BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc)
{
    // A non-zero result from either step ends the build, though members filled up to then keep
    // their new values.
    if (GetInOutputPicInfo(desc, srcPicInfo_, dstPicInfo_, kLayoutAttr) != 0) {
        VIXO_REPORT_INNER_ERR("Build src or dst pic info fail.");
        return VIXO_FAILED;
    }
    if (GetWarpAffineV2Config(desc) != 0) {
        VIXO_REPORT_INNER_ERR("Get WarpAffineV2 info fail.");
        return VIXO_FAILED;
    }
    return 0;
}

uint32_t WarpAffineV2Kernel::BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo)
{
    VIXO_GEOMETRY_REQUIRE_PROCESSOR(imcProcessor_, VIXO_FAILED);
    return BuildWarpAffineTasks(*this, *imcProcessor_, *checker_, srcPicInfo_, dstPicInfo_, transformMatrix_,
                                transformConfig_, sqeInfo);
}

}  // namespace Vixo
