/*
 * Scales a picture to the destination's size for five op types that share one class. BuildVixoArgs
 * loads both pictures and settles interpolation_, either from a keyword attribute or from the op
 * type itself. BuildCmdlistBySqeInfo then chooses between two executors by destination width alone
 * and gives both the same argument limit.
 */
#include "geometry/ResizeKernel.h"

#include "colour/ColourPictures.h"
#include "framework/VixoKernelRegistration.h"
#include "geometry/GeometryKernelFrame.h"
#include "geometry/GeometryKeywords.h"
#include "qvl_vixo_mpi/crop_resize_paste_executor.h"
#include "qvl_vixo_mpi/resize_split_executor.h"

namespace Vixo {

// BuildVixoArgs tells these types apart by name, so a type registered here also needs a branch
// there, or it is refused as invalid.
VIXO_REGIST_KERNEL(RESIZE, "Resize", ResizeKernel);
VIXO_REGIST_KERNEL(RESIZE_V2, "ResizeV2", ResizeKernel);
VIXO_REGIST_KERNEL(RESIZE_BICUBIC, "ResizeBicubic", ResizeKernel);
VIXO_REGIST_KERNEL(RESIZE_BILINEAR, "ResizeBilinearV2", ResizeKernel);
VIXO_REGIST_KERNEL(RESIZE_NEAREST_NEIGHBOR_V2, "ResizeNearestNeighborV2", ResizeKernel);

namespace {

// The two keyword-driven types hold the interpolation text at different attribute positions.
constexpr uint32_t kResizeAttrIdx = 4;
constexpr uint32_t kResizeV2AttrIdx = 0;
// Wider destinations are more than one job can hold.
constexpr uint32_t kUnsplitMaxWidth = 4096;

// "Resize" names bilinear "linear", "ResizeV2" names it "bilinear".
const KeywordCodes<uint32_t>& InterpolationCodes(const std::string& opType)
{
    static const KeywordCodes<uint32_t> resizeCodes = {
        {"cubic", INTERPOLATION_BICUBIC}, {"nearest", INTERPOLATION_NEAREST}, {"linear", INTERPOLATION_BILINEAR}};
    static const KeywordCodes<uint32_t> resizeV2Codes = {
        {"cubic", INTERPOLATION_BICUBIC}, {"nearest", INTERPOLATION_NEAREST}, {"bilinear", INTERPOLATION_BILINEAR}};
    // Every type but "Resize" gets the second map. "linear" is therefore refused for "ResizeV2",
    // and "bilinear" for "Resize".
    return opType == RESIZE ? resizeCodes : resizeV2Codes;
}

}  // namespace

ResizeKernel::~ResizeKernel() = default;

uint32_t ResizeKernel::GetInterpolationModeByAttr(const std::string& opType, const std::shared_ptr<VixoOpsDesc>& desc,
                                                  uint32_t attrIdx)
{
    std::string keyword;
    if (desc->GetStringAttr(keyword, attrIdx) != 0) {
        VIXO_REPORT_INNER_ERR("Get resize interpolation Attr failed.");
        return VIXO_FAILED;
    }
    // On an unknown keyword interpolation_ keeps its earlier value and the build fails.
    if (!FindKeywordCode(InterpolationCodes(opType), keyword, interpolation_)) {
        VIXO_REPORT_INVALID_VALUE("interpolationMode", keyword, "Invalid interpolation mode [%s] for op type [%s].",
                                  keyword.c_str(), opType.c_str());
        return VIXO_FAILED;
    }
    VIXO_LOGD("The interpolation_ value is %u", interpolation_);
    return 0;
}

uint32_t ResizeKernel::BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc)
{
    VIXO_BUILD_SRC_DST_PICS(desc, srcPicInfo_, dstPicInfo_);
    const std::string opType = desc->GetType();
    // The keyword types return straight from the attribute lookup; the types below have a fixed
    // mode and read no attribute.
    if (opType == RESIZE) {
        return GetInterpolationModeByAttr(RESIZE, desc, kResizeAttrIdx);
    }
    if (opType == RESIZE_V2) {
        return GetInterpolationModeByAttr(RESIZE_V2, desc, kResizeV2AttrIdx);
    }
    if (opType == RESIZE_BILINEAR) {
        interpolation_ = INTERPOLATION_BILINEAR;
    } else if (opType == RESIZE_NEAREST_NEIGHBOR_V2) {
        interpolation_ = INTERPOLATION_NEAREST;
    } else if (opType == RESIZE_BICUBIC) {
        interpolation_ = INTERPOLATION_BICUBIC;
    } else {
        VIXO_REPORT_INVALID_VALUE("resizeOpType", opType, "Invalid op type [%s], please check.", opType.c_str());
        return VIXO_FAILED;
    }
    VIXO_LOGD("The interpolation_ value is %u", interpolation_);
    return 0;
}

uint32_t ResizeKernel::BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo)
{
    VIXO_GEOMETRY_REQUIRE_PROCESSOR(imcProcessor_, VIXO_FAILED);
    // No split flag exists at this point, and the TENTH rule ignores the argument, so false is
    // only a filler. An argsSize of 60000 gives 6000 on both paths.
    const uint32_t limit = GeometryArgsLimit(ArgsLimitRule::TENTH, sqeInfo, false);
    // The bound is inclusive: a destination 4096 wide stays in one job, 4097 goes to the split
    // executor. Height plays no part in the choice.
    if (dstPicInfo_.picture_width <= kUnsplitMaxWidth) {
        Imc::CropResizePaddingPasteExecutor executor(srcPicInfo_, dstPicInfo_, *checker_);
        if (!executor.SetResizeParaForGraph(0.0, 0.0, interpolation_)) {
            VIXO_REPORT_INNER_ERR("Set resize user para fail, please check.");
            return VIXO_FAILED;
        }
        return CreateGeometryTasks(*imcProcessor_, executor, sqeInfo, limit, false);
    }
    // These picture checks guard the split path only; the path above relies on its executor's
    // setter to refuse bad parameters.
    if (!Check32kSrcPicParams(srcPicInfo_) || !Check32kDstPicParams(dstPicInfo_)) {
        return VIXO_FAILED;
    }
    Imc::ResizeSplitExecutor executor(srcPicInfo_, dstPicInfo_, *checker_);
    // The interpolation is set before the resolution check, and a failed check ends the build
    // before any task is written.
    executor.SetUserPara(interpolation_);
    if (!executor.CheckSplitSrcPicResolution()) {
        VIXO_REPORT_INNER_ERR("Set resize split user para fail, please check.");
        return VIXO_FAILED;
    }
    return CreateGeometryTasks(*imcProcessor_, executor, sqeInfo, limit, true);
}

}  // namespace Vixo
