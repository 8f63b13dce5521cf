/*
 * Mirrors a picture along its height or width. BuildVixoArgs loads the source picture, turns the
 * axis held in input 1 into flipMode_, and loads the destination. The meaning of the axis depends
 * on input 0's storage shape and format, so both are resolved before the axis is read.
 * BuildCmdlistBySqeInfo then hands the pictures and the mode to the flip executor.
 */
#include "geometry/ReverseV2Kernel.h"

#include <cstring>
#include <string>

#include "framework/VixoKernelRegistration.h"
#include "framework/VixoTools.h"
#include "geometry/GeometryInputs.h"
#include "geometry/GeometryKernelFrame.h"
#include "qvl_vixo_mpi/flip_executor.h"

namespace Vixo {

VIXO_REGIST_KERNEL(REVERSE_V2, "ReverseV2", ReverseV2Kernel);

namespace {

constexpr zu_flip_mode kFlipHeight = 1;
constexpr zu_flip_mode kFlipWidth = 0;

}  // namespace

ReverseV2Kernel::~ReverseV2Kernel() = default;

bool ReverseV2Kernel::ConfigFlipDirection(ko::Format format, kort::Shape shape, int32_t axis)
{
    // The signed 64-bit rank lets a negative axis be added to it without wrapping.
    const int64_t rank = static_cast<int64_t>(shape.GetDimNum());
    if ((rank == 3 || rank == 4) && (format == ko::FORMAT_NHWC || format == ko::FORMAT_NCHW)) {
        // A negative axis counts from the end; the height axis follows the batch (rank 4) and, in
        // NCHW, the channels.
        const int64_t position = axis < 0 ? axis + rank : axis;
        // Rank 4 has height and width at 1 and 2 in NHWC, at 2 and 3 in NCHW; rank 3 has them one
        // lower. In rank 4 NCHW, axis -1 becomes 3 and flips the width, while -5 becomes -1 and
        // matches neither.
        const int64_t heightAxis = (rank == 4 ? 1 : 0) + (format == ko::FORMAT_NCHW ? 1 : 0);
        if (position == heightAxis || position == heightAxis + 1) {
            flipMode_ = position == heightAxis ? kFlipHeight : kFlipWidth;
            return true;
        }
    }
    // Reached for an unsupported rank or layout as well as for a batch, channel or out-of-range
    // axis.
    VIXO_REPORT_INNER_ERR("only support h, w reverse.");
    return false;
}

uint32_t ReverseV2Kernel::GetReverseConfig(kort::VixoContext* ctx)
{
    if (ctx == nullptr) {
        VIXO_REPORT_NULL_ARG("context");
        return VIXO_FAILED;
    }
    VIXO_TAKE_INPUT_OR_FAIL(axisTensor, ctx, 1, "input1Tensor");
    VIXO_TAKE_INPUT_DATA_OR_FAIL(axisData, axisTensor, "dimIdx");
    // The requirement is the size of one int32, the amount the memcpy at the end takes from this
    // data.
    VIXO_REQUIRE_INPUT_BYTES(axisTensor, "dimIdx", sizeof(int32_t));
    VIXO_TAKE_INPUT_OR_FAIL(srcTensor, ctx, 0, "input0Tensor");
    const kort::CompileTimeTensorDesc* srcDesc = ctx->GetInputDesc(0);
    if (srcDesc == nullptr) {
        VIXO_REPORT_NULL_ARG("context->GetInputDesc(0)");
        return VIXO_FAILED;
    }
    const kort::Shape shape = srcTensor->GetShape().GetStorageShape();
    ko::Format format = PrimaryFormat(srcDesc->GetStorageFormat());
    // Runs ahead of the layout test, which therefore judges the format as this call leaves it.
    if (!InferDataFormatND(shape, format)) {
        return VIXO_FAILED;
    }
    if (format != ko::FORMAT_NCHW && format != ko::FORMAT_NHWC) {
        VIXO_REPORT_INVALID_VALUE("picPriFmt", std::to_string(static_cast<int32_t>(format)),
                                  "Reverse not support Fmt: %d.", static_cast<int32_t>(format));
        return VIXO_FAILED;
    }
    int32_t axis = 0;
    std::memcpy(&axis, axisData, sizeof(axis));
    // Turns the bool into the status convention of the callers, where 0 means success.
    return ConfigFlipDirection(format, shape, axis) ? 0 : VIXO_FAILED;
}

uint32_t ReverseV2Kernel::BuildVixoArgs(const std::shared_ptr<VixoOpsDesc>& desc)
{
    if (desc->GetSrcPicInfo(srcPicInfo_) != 0) {
        VIXO_REPORT_INNER_ERR("Build src pic info fail.");
        return VIXO_FAILED;
    }
    // The context is passed on unchecked because GetReverseConfig reports a null one itself.
    if (GetReverseConfig(desc->GetDesc()) != 0) {
        VIXO_REPORT_INNER_ERR("Get Reverse info fail.");
        return VIXO_FAILED;
    }
    if (desc->GetDstPicInfo(dstPicInfo_) != 0) {
        VIXO_REPORT_INNER_ERR("Build dst pic info fail.");
        return VIXO_FAILED;
    }
    return 0;
}

uint32_t ReverseV2Kernel::BuildCmdlistBySqeInfo(VixoSqeInfoInter& sqeInfo)
{
    VIXO_GEOMETRY_REQUIRE_PROCESSOR(imcProcessor_, VIXO_FAILED);
    Imc::FlipExecutor executor(srcPicInfo_, dstPicInfo_, *checker_);
    // The pictures are checked before the flip mode is set, and either failure stops the build
    // before any task is written.
    if (!executor.CheckUserPara()) {
        VIXO_REPORT_INNER_ERR("Check flip user para fail, please check.");
        return VIXO_FAILED;
    }
    if (!executor.SetUserPara(flipMode_, Imc::PIPELINE_POS_ALONE, Imc::PIPELINE_POS_ALONE)) {
        VIXO_REPORT_INNER_ERR("Set flip user para fail, please check.");
        return VIXO_FAILED;
    }
    // A flip is built unsplit, with a plain tenth of the argument buffer as its limit.
    return CreateGeometryTasks(*imcProcessor_, executor, sqeInfo,
                               GeometryArgsLimit(ArgsLimitRule::TENTH, sqeInfo, false), false);
}

}  // namespace Vixo
