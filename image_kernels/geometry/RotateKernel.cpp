/*
 * Rotates a picture by expressing the angle as a 2x3 affine matrix for the shared warp builder.
 * BuildVixoArgs loads the pictures first, because the default centre and the matrix shifts are
 * computed from their sizes. GetRotateConfig then settles the centre, angle and expand flag, has
 * GetRotateMatrix fill transformMatrix_, and reads interpolation and border into transformConfig_.
 * BuildCmdlistBySqeInfo only passes these members on.
 */
#include "geometry/RotateKernel.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/VixoKernelRegistration.h"
#include "geometry/GeometryInputs.h"
#include "geometry/GeometryKernelFrame.h"
#include "geometry/GeometryKeywords.h"
#include "geometry/WarpAffineTasks.h"

namespace Vixo {

VIXO_REGIST_KERNEL(ROTATE, "Rotate", RotateKernel);

namespace {

constexpr size_t kAngleAttr = 0;
constexpr size_t kCenterAttr = 1;
constexpr size_t kExpandAttr = 2;
constexpr size_t kInterpolationAttr = 3;
constexpr size_t kPaddingModeAttr = 4;
constexpr size_t kPaddingValueAttr = 5;
constexpr uint32_t kLayoutAttr = 6;
// Covers indices 0 to 4. The padding value at index 5 is looked up separately, and only in
// constant mode.
constexpr size_t kMinAttrs = 5;
constexpr size_t kCenterValues = 2;
constexpr double kPi = 3.141592653589793;
// FLT_EPSILON as a double: the angle tests compare the double value of the reduced angle with it.
constexpr double kAngleEps = 1.1920928955078125e-07;

bool NearAngle(float angle, double target)
{
    // Neighbouring floats near 90, 180 and 270 lie further apart than this tolerance, so in
    // practice only the exact angle matches.
    return std::fabs(static_cast<double>(angle) - target) <= kAngleEps;
}

}  // namespace

RotateKernel::~RotateKernel() = default;

// Replaces the centre for 0, 90, 180 and 270 degrees, so that the turned picture lands exactly on
// the output grid. It also clears expand, since the extra shift in GetRotateMatrix would move the
// picture off that grid. Other angles change nothing.
void RotateKernel::UpdateCenterPoint(float width, float height, float angle, bool& expand)
{
    if (std::fabs(angle) <= FLT_EPSILON) {
        centerX_ = 0.0F;
        centerY_ = 0.0F;
        expand = false;
    } else if (NearAngle(angle, 180.0)) {
        centerX_ = (width - 1.0F) * 0.5F;
        centerY_ = (height - 1.0F) * 0.5F;
        expand = false;
    } else if (NearAngle(angle, 90.0)) {
        // For a 640x480 source the centre is (319.5, 319.5), and the matrix takes (x, y) to (y,
        // 639 - x), up to rounding. At 270 degrees it is (239.5, 239.5), giving (479 - y, x).
        centerX_ = (width - 1.0F) * 0.5F;
        centerY_ = centerX_;
        expand = false;
    } else if (NearAngle(angle, 270.0)) {
        centerX_ = (height - 1.0F) * 0.5F;
        centerY_ = centerX_;
        expand = false;
    }
}

void RotateKernel::GetRotateMatrix(float angle, bool expand, zu_transform_matrix& matrix)
{
    // Drops whole turns but keeps the sign: 450 becomes 90 and -450 becomes -90.
    const float reduced = static_cast<float>(std::fmod(static_cast<double>(angle), 360.0));
    const double theta = static_cast<double>(reduced / 180.0F) * kPi;
    // A centre given by the node is never replaced. Without expand only 180 degrees is adjusted,
    // so a 90 degree turn then keeps the default centre. expand is this method's own copy, and
    // clearing it skips the shift below.
    if (!centerSpecified_ && (expand || NearAngle(reduced, 180.0))) {
        UpdateCenterPoint(static_cast<float>(srcPicInfo_.picture_width),
                          static_cast<float>(srcPicInfo_.picture_height), reduced, expand);
    }
    const float c = static_cast<float>(std::cos(theta));
    const float s = static_cast<float>(std::sin(-theta));
    // These shifts keep the centre fixed: putting (centerX_, centerY_) through the matrix gives
    // the same point back, before any expand shift.
    float tx = (1.0F - c) * centerX_ + s * centerY_;
    float ty = (1.0F - c) * centerY_ - s * centerX_;
    if (expand) {
        // A smaller output gives a negative shift: the size differences are read as signed.
        const int32_t dx = static_cast<int32_t>(dstPicInfo_.picture_width - srcPicInfo_.picture_width);
        const int32_t dy = static_cast<int32_t>(dstPicInfo_.picture_height - srcPicInfo_.picture_height);
        // Half the size difference centres the result in the output: a 640 wide source and an 800
        // wide destination add 80 to tx.
        tx = static_cast<float>(static_cast<double>(dx) * 0.5 + static_cast<double>(tx));
        ty = static_cast<float>(static_cast<double>(dy) * 0.5 + static_cast<double>(ty));
    }
    // Starts from a value-initialised matrix, so entries not assigned below hold no leftovers.
    matrix = zu_transform_matrix{};
    matrix.matrix[0][0] = c;
    matrix.matrix[0][1] = -s;
    matrix.matrix[0][2] = tx;
    matrix.matrix[1][0] = s;
    matrix.matrix[1][1] = c;
    matrix.matrix[1][2] = ty;
}

uint32_t RotateKernel::GetRotateInterpolationAndPaddingMode(const kort::VixoContext* ctx)
{
    VIXO_TAKE_NODE_ATTRS_OR_FAIL(attrs, ctx);
    // The null test in this macro must come first, because the lookup below builds a std::string
    // from the pointer.
    VIXO_TAKE_TEXT_ATTR_OR_FAIL(interpolation, *attrs, kInterpolationAttr, "interpolation");
    if (!FindKeywordCode(BilinearNearestCodes(), interpolation, transformConfig_.interpolation)) {
        VIXO_REPORT_INVALID_VALUE("interpolation", interpolation,
                                  "interpolation is %s, only support bilinear and nearest.", interpolation);
        return VIXO_FAILED;
    }
    VIXO_TAKE_TEXT_ATTR_OR_FAIL(paddingMode, *attrs, kPaddingModeAttr, "paddingMode");
    if (std::strcmp(paddingMode, "constant") == 0) {
        float fill = 0.0F;
        // The fill value is required only here; "edge" neither reads it nor fails when it is
        // absent.
        if (!AttrScalar(*attrs, kPaddingValueAttr, fill)) {
            VIXO_REPORT_NULL_ARG("paddingValue");
            return VIXO_FAILED;
        }
        SetConstantBorder(transformConfig_, fill);
    } else if (std::strcmp(paddingMode, "edge") == 0) {
        transformConfig_.border_type = TRANSFORM_BORDER_EDGE;
    } else {
        VIXO_REPORT_INVALID_VALUE("paddingMode", paddingMode,
                                  "Only support padding mode constant and edge, mode is %s.", paddingMode);
        return VIXO_FAILED;
    }
    return 0;
}

uint32_t RotateKernel::GetRotateConfig(const std::shared_ptr<VixoOpsDesc>& desc)
{
    VIXO_TAKE_CONTEXT_OR_FAIL(ctx, desc);
    VIXO_TAKE_NODE_ATTRS_OR_FAIL(attrs, ctx);
    const size_t attrNum = attrs->GetAttrNum();
    if (attrNum < kMinAttrs) {
        VIXO_REPORT_INVALID_VALUE("attrsNum", std::to_string(attrNum), "Vixo context attrs num [%zu] less than %zu.",
                                  attrNum, kMinAttrs);
        return VIXO_FAILED;
    }
    uint64_t centerCount = 0;
    std::vector<int64_t> center;
    // With more than two elements center stays empty while centerCount holds the real number, so
    // the count must be tested before center is indexed.
    if (!AttrIntList(*attrs, kCenterAttr, kCenterValues, centerCount, center)) {
        VIXO_REPORT_NULL_ARG("centerAttr");
        return VIXO_FAILED;
    }
    if (centerCount == 0) {
        // The default is half the size, (320, 240) for 640x480. centerSpecified_ stays false,
        // which lets UpdateCenterPoint replace it.
        centerX_ = static_cast<float>(static_cast<double>(srcPicInfo_.picture_width) * 0.5);
        centerY_ = static_cast<float>(static_cast<double>(srcPicInfo_.picture_height) * 0.5);
    } else if (centerCount == kCenterValues) {
        centerX_ = static_cast<float>(center[0]);
        centerY_ = static_cast<float>(center[1]);
        centerSpecified_ = true;
    } else {
        VIXO_REPORT_INVALID_VALUE("centerAttr->GetSize()", std::to_string(centerCount),
                                  "center attr size [%zu] not equal %zu.", static_cast<size_t>(centerCount),
                                  kCenterValues);
        return VIXO_FAILED;
    }
    float angle = 0.0F;
    if (!AttrScalar(*attrs, kAngleAttr, angle)) {
        VIXO_REPORT_NULL_ARG("angle");
        return VIXO_FAILED;
    }
    // An infinite or NaN angle would make fmod return NaN and spread it through the matrix.
    if (!std::isfinite(angle)) {
        VIXO_REPORT_INVALID_VALUE("angle", std::to_string(angle), "The rotation angle %f is not a finite number.",
                                  static_cast<double>(angle));
        return VIXO_FAILED;
    }
    bool expand = false;
    if (!AttrBool(*attrs, kExpandAttr, expand)) {
        VIXO_REPORT_NULL_ARG("expand");
        return VIXO_FAILED;
    }
    // Needs the centre, the centerSpecified_ flag and both picture sizes in place.
    GetRotateMatrix(angle, expand, transformMatrix_);
    if (GetRotateInterpolationAndPaddingMode(ctx) != 0) {
        VIXO_REPORT_INNER_ERR("Get info failed.");
        return VIXO_FAILED;
    }
    return 0;
}

uint32_t RotateKernel::BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc)
{
    if (GetInOutputPicInfo(desc, srcPicInfo_, dstPicInfo_, kLayoutAttr) != 0) {
        VIXO_REPORT_INNER_ERR("Build src or dst pic info failed.");
        return VIXO_FAILED;
    }
    if (GetRotateConfig(desc) != 0) {
        VIXO_REPORT_INNER_ERR("Get rotate config failed.");
        return VIXO_FAILED;
    }
    return 0;
}

uint32_t RotateKernel::BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo)
{
    VIXO_GEOMETRY_REQUIRE_PROCESSOR(imcProcessor_, VIXO_FAILED);
    // Unlike kernels that call CreateGeometryTasks themselves, this one leaves the choice of
    // executor and limit to the warp builder.
    return BuildWarpAffineTasks(*this, *imcProcessor_, *checker_, srcPicInfo_, dstPicInfo_, transformMatrix_,
                                transformConfig_, sqeInfo);
}

}  // namespace Vixo
