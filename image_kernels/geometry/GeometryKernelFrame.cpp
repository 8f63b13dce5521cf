/*
 * Sizes the part of a request's argument buffer that the command-list builder may use, and starts
 * the build once the task area is known to hold one descriptor.
 */
#include "geometry/GeometryKernelFrame.h"

#include <algorithm>

#include "framework/TaskArea.h"

namespace Vixo {

uint32_t GeometryArgsLimit(ArgsLimitRule rule, const VixoSqeInfoInter& sqeInfo, bool splitFlag)
{
    const uint32_t tenth = sqeInfo.argsSize / 10;
    uint32_t limit = tenth;
    switch (rule) {
        case ArgsLimitRule::CAPPED_UNLESS_SPLIT:
            // With argsSize 100000 the tenth is 10000: an unsplit job gets 8192, a split one
            // 10000.
            limit = (tenth > GEOMETRY_UNSPLIT_ARGS_LIMIT && !splitFlag) ? GEOMETRY_UNSPLIT_ARGS_LIMIT : tenth;
            break;
        case ArgsLimitRule::TENTH_IF_SPLIT:
            // Unlike the capped rule, this can exceed the tenth: argsSize 50000 unsplit gives
            // 8192, not 5000.
            limit = splitFlag ? tenth : GEOMETRY_UNSPLIT_ARGS_LIMIT;
            break;
        case ArgsLimitRule::TENTH:
            break;
        case ArgsLimitRule::FIXED:
            limit = GEOMETRY_FIXED_ARGS_LIMIT;
            break;
    }
    // A small argument buffer must not be overrun by the fixed limits.
    return std::min(limit, sqeInfo.argsSize);
}

uint32_t CreateGeometryTasks(Imc::ImcProcessor& processor, Imc::OperatorExecutor& executor,
                             VixoSqeInfoInter& sqeInfo, uint32_t limit, bool split)
{
    if (!TaskAreaHolds(sqeInfo, 1)) {
        return VIXO_FAILED;
    }
    return processor.CreateTlvListForOpKernel(executor, static_cast<uint32_t*>(sqeInfo.sqePtr), sqeInfo.argsPtr,
                                              limit, split);
}

}  // namespace Vixo
