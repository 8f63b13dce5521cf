/*
 * Adds a border around a picture. BuildVixoArgs loads both pictures and then the node's
 * attributes, in that order because the paddings rows are chosen by the source's picture format.
 * The widths, mode and fill value collect in borderInfo_, which BuildCmdlistBySqeInfo passes to
 * the executor. The split flag the executor returns then decides how much of the argument buffer
 * may be used.
 */
#include "geometry/PadV3DKernel.h"

#include <map>
#include <string>

#include "colour/ColourPictures.h"
#include "framework/VixoKernelRegistration.h"
#include "geometry/GeometryKernelFrame.h"
#include "geometry/GeometryKeywords.h"
#include "qvl_vixo_mpi/crop_resize_paste_executor.h"

namespace Vixo {

VIXO_REGIST_KERNEL(PAD_V3D, "PadV3D", PadV3DKernel);

static const KeywordCodes<zu_imc_bord_type> g_borderTypeTransform = {
    {"constant", ZU_IMC_BORDER_CONSTANT},
    {"edge", ZU_IMC_BORDER_EDGE},
    {"symmetric", ZU_IMC_BORDER_SYMMETRIC},
    {"reflect", ZU_IMC_BORDER_REFLECT},
};

namespace {

constexpr uint32_t kPaddingsAttrIdx = 0;
constexpr uint32_t kFillAttrIdx = 1;
constexpr uint32_t kModeAttrIdx = 2;
constexpr uint32_t kRankOfThreeDims = 3;
constexpr size_t kPairValues = 2;

}  // namespace

PadV3DKernel::~PadV3DKernel() = default;

// Picks the two paddings rows that describe height and width, and copies their pairs into
// borderInfo_. On failure borderInfo_ is left as it was, since the format, row count and pair
// lengths are all checked before the first write.
uint32_t PadV3DKernel::GetPadV3DBorderInfo(const std::vector<std::vector<int64_t>>& paddings, uint32_t dimNum)
{
    const uint32_t format = static_cast<uint32_t>(srcPicInfo_.picture_format);
    uint32_t heightRow = 0;
    uint32_t widthRow = 0;
    // The row numbers here are for four dimensions, with the width row directly after the height
    // row. Formats outside these two groups are refused.
    if (format == 1012 || format == 12) {
        heightRow = 1;
        widthRow = 2;
    } else if (format == 69 || format == 1006) {
        heightRow = 2;
        widthRow = 3;
    } else {
        VIXO_REPORT_INVALID_VALUE("Input pic format", std::to_string(format), "do not support input format %u.",
                                  format);
        return VIXO_FAILED;
    }
    // Three dimensions have one leading row fewer, so both rows move up by one: format 69 uses
    // rows 1 and 2 instead of 2 and 3. Any other rank keeps the four-dimension rows.
    if (dimNum == kRankOfThreeDims) {
        --heightRow;
        --widthRow;
    }
    // The width row is the higher of the two, so this one test covers the height row as well.
    if (paddings.size() <= widthRow) {
        VIXO_REPORT_INVALID_VALUE("paddings", std::to_string(paddings.size()),
                                  "paddings has %zu rows, row %u is the width row.", paddings.size(), widthRow);
        return VIXO_FAILED;
    }
    // The descriptor gives pairs only; a caller's own list may not.
    for (uint32_t row : {heightRow, widthRow}) {
        if (paddings[row].size() < kPairValues) {
            VIXO_REPORT_INVALID_VALUE("paddings", std::to_string(paddings[row].size()),
                                      "paddings row %u holds %zu values, 2 are needed.", row, paddings[row].size());
            return VIXO_FAILED;
        }
    }
    // For format 12 and rank 4, paddings {{0, 0}, {1, 2}, {3, 4}, {0, 0}} give top 1, bottom 2,
    // left 3 and right 4.
    borderInfo_.top = static_cast<uint32_t>(paddings[heightRow][0]);
    borderInfo_.bottom = static_cast<uint32_t>(paddings[heightRow][1]);
    borderInfo_.left = static_cast<uint32_t>(paddings[widthRow][0]);
    borderInfo_.right = static_cast<uint32_t>(paddings[widthRow][1]);
    return 0;
}

uint32_t PadV3DKernel::GetPadV3DConfig(const std::shared_ptr<VixoOpsDesc>& desc)
{
    std::vector<std::vector<int64_t>> paddings;
    if (desc->GetListListIntAttr(paddings, kPaddingsAttrIdx) != 0) {
        VIXO_REPORT_INNER_ERR("Get PadV3D ListListIntAttr fail.");
        return VIXO_FAILED;
    }
    int64_t fillValue = 0;
    if (desc->GetIntAttr(fillValue, kFillAttrIdx) != 0) {
        VIXO_REPORT_INNER_ERR("Get PadV3D IntAttr fail.");
        return VIXO_FAILED;
    }
    std::string mode;
    if (desc->GetStringAttr(mode, kModeAttrIdx) != 0) {
        VIXO_REPORT_INNER_ERR("Get PadV3D StringAttr fail.");
        return VIXO_FAILED;
    }
    // The rank comes from input 0, not from the number of paddings rows, so a list too short for
    // that rank is caught in GetPadV3DBorderInfo.
    uint32_t rank = 0;
    if (desc->GetInputShapeDimNum(rank, 0) != 0) {
        VIXO_REPORT_INNER_ERR("Get PadV3D InputShapeDimNum fail.");
        return VIXO_FAILED;
    }
    if (GetPadV3DBorderInfo(paddings, rank) != 0) {
        VIXO_REPORT_INNER_ERR("Get PadV3D BorderInfo fail.");
        return VIXO_FAILED;
    }
    // An unknown keyword leaves border_type unchanged, but the widths have already been stored by
    // then.
    if (!FindKeywordCode(g_borderTypeTransform, mode, borderInfo_.border_type)) {
        VIXO_REPORT_INVALID_VALUE("Border mode", mode, "do not support border mode %s.", mode.c_str());
        return VIXO_FAILED;
    }
    // The attribute is one integer, so the first three fill entries all get the same value.
    const double fill = static_cast<double>(fillValue);
    borderInfo_.fill_value[0] = fill;
    borderInfo_.fill_value[1] = fill;
    borderInfo_.fill_value[2] = fill;
    VIXO_LOGD("pad [top, bottom, left, right] = [%u, %u, %u, %u], mode %s, constValues = %ld", borderInfo_.top,
              borderInfo_.bottom, borderInfo_.left, borderInfo_.right, mode.c_str(), static_cast<long>(fillValue));
    return 0;
}

uint32_t PadV3DKernel::BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc)
{
    VIXO_BUILD_SRC_DST_PICS(desc, srcPicInfo_, dstPicInfo_);
    VIXO_LOGD("src pic format %u, [w, h] = [%u, %u], stride [%u, %u]. dst pic format %u, [w, h] = [%u, %u],stride "
              "[%u, %u]",
              static_cast<uint32_t>(srcPicInfo_.picture_format), srcPicInfo_.picture_width,
              srcPicInfo_.picture_height, srcPicInfo_.picture_width_stride, srcPicInfo_.picture_height_stride,
              static_cast<uint32_t>(dstPicInfo_.picture_format), dstPicInfo_.picture_width,
              dstPicInfo_.picture_height, dstPicInfo_.picture_width_stride, dstPicInfo_.picture_height_stride);
    if (GetPadV3DConfig(desc) != 0) {
        VIXO_REPORT_INNER_ERR("Get PadV3D info fail.");
        return VIXO_FAILED;
    }
    return 0;
}

uint32_t PadV3DKernel::BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo)
{
    // A missing processor gives the null-argument code here, not the VIXO_FAILED used for the
    // other failures.
    VIXO_GEOMETRY_REQUIRE_PROCESSOR(imcProcessor_, vixo::VIXO_ERR_NULL_ARG);
    bool split = false;
    Imc::CropResizePaddingPasteExecutor executor(srcPicInfo_, dstPicInfo_, *checker_);
    // This call must come before the limit is computed, because it fills in the split flag.
    if (!executor.SetPaddingParaForOpKernel(borderInfo_, split)) {
        VIXO_REPORT_INNER_ERR("Set make border user para fail, please check.");
        return VIXO_FAILED;
    }
    executor.SetBlkDimNum();
    // With argsSize 200000 an unsplit job is held to 8192 and a split one gets 20000; with 50000
    // both get 5000. The build itself is always requested with splitting on.
    return CreateGeometryTasks(*imcProcessor_, executor, sqeInfo,
                               GeometryArgsLimit(ArgsLimitRule::CAPPED_UNLESS_SPLIT, sqeInfo, split), true);
}

}  // namespace Vixo
