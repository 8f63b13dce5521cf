/*
 * Checks the arguments of the exported calls, then passes them on: cmdlist and workspace requests
 * go to GraphVixoAdapter with a fresh DynamicGraphOpsDesc, launches go to the runtime. Exceptions
 * are caught and become VIXO_FAILED. The launch area is an array of fixed-size slots, each with a
 * pointer to read-only memory that must be released once and then zeroed. A launch refused for its
 * stream or count releases the whole area itself, so after such a refusal the caller finds the
 * pointers cleared.
 */
#include "framework/GraphVixoAdaptApi.h"

#include <cstring>
#include <memory>

#include "framework/DynamicGraphOpsDesc.h"
#include "framework/GraphVixoAdapter.h"
#include "framework/VixoLog.h"
#include "qvl_vixo_mpi/sqe.h"
#include "qvl_vixo_mpi/vixo_runtime.h"

// The refusals shared by both launch forms, written where they are used so each record names
// its launch function.
#define VIXO_REFUSE_LAUNCH_IF_NEEDED(taskSqe, sqeCount, stream)                                                    \
    do {                                                                                                         \
        if ((taskSqe) == nullptr) {                                                                              \
            VIXO_REPORT_INNER_ERR("taskSqe is nullptr.");                                                        \
            return VIXO_FAILED;                                                                                  \
        }                                                                                                        \
        if ((stream) == nullptr) {                                                                               \
            VIXO_REPORT_INNER_ERR("stream is nullptr.");                                                         \
            FreeSqeReadOnlyMem(taskSqe);                                                                         \
            return VIXO_FAILED;                                                                                  \
        }                                                                                                        \
        if ((sqeCount) > VIXO_MAX_SQE_NUM) {                                                                     \
            VIXO_REPORT_INVALID_VALUE("sqeCount", std::to_string(sqeCount),                                      \
                                      "sqeCount is %u, greater than max count %u.", (sqeCount), VIXO_MAX_SQE_NUM); \
            FreeSqeReadOnlyMem(taskSqe);                                                                         \
            return VIXO_FAILED;                                                                                  \
        }                                                                                                        \
    } while (0)

namespace Vixo {
namespace {

// Byte offset of the pointer within a slot, so it can be reached from the untyped area base.
constexpr size_t kReadOnlyMemOffset = offsetof(Vixo::Sqe, readOnlyMem);

// Releases the read-only memory of slots first to 9 and clears their pointers.
void FreeReadOnlyMemFrom(void* sqeBase, uint32_t first)
{
    uint8_t* base = static_cast<uint8_t*>(sqeBase);
    // A start of VIXO_MAX_SQE_NUM or more frees nothing, which is what happens when the last
    // slot's launch fails.
    for (uint32_t s = first; s < VIXO_MAX_SQE_NUM; ++s) {
        uint8_t* word = base + VIXO_SQE_BYTES * s + kReadOnlyMemOffset;
        uint64_t value = 0;
        // Copied as bytes, so the area needs no particular alignment for this read.
        std::memcpy(&value, word, sizeof(value));
        if (value == 0) {
            continue;
        }
        void* mem = reinterpret_cast<void*>(value);
        (void)Vixo::Runtime::FreeReadOnlyMem(mem);
        // Zeroing the slot makes a later pass over the same area skip it instead of freeing the
        // memory twice.
        value = 0;
        std::memcpy(word, &value, sizeof(value));
        VIXO_LOGD("free read only memory, sqe index:%u", s);
    }
}

}  // namespace

uint32_t BuildVixoCmdlistV2(kort::VixoContext* context, std::vector<void*>& ioAddrs, VixoSqeInfo& sqeInfo)
{
    return BuildVixoCmdlistV2(context, ioAddrs, std::vector<size_t>(), sqeInfo);
}

uint32_t BuildVixoCmdlistV2(kort::VixoContext* context, std::vector<void*>& ioAddrs,
                            const std::vector<size_t>& workspaceSizes, VixoSqeInfo& sqeInfo)
{
    try {
        VIXO_LOGD("ioAddrs size: %zu\n", ioAddrs.size());
        // Refuses null entries only; an empty list passes, and GetPicAddrInfo checks its index
        // against the list size when an address is read.
        for (size_t i = 0; i < ioAddrs.size(); ++i) {
            if (ioAddrs[i] == nullptr) {
                VIXO_REPORT_INNER_ERR("The %zu pointer of ioAddrs is nullptr.", i);
                return VIXO_FAILED;
            }
        }
        if (context == nullptr) {
            VIXO_REPORT_INNER_ERR("context is NULL, please Check.\n");
            return VIXO_FAILED;
        }
        if (sqeInfo.sqePtr == nullptr) {
            VIXO_REPORT_INNER_ERR("sqeInfo.sqePtr is nullptr, please Check.\n");
            return VIXO_FAILED;
        }
        // A size equal to VIXO_SQE_AREA_BYTES is accepted.
        if (sqeInfo.sqeSize == 0 || sqeInfo.sqeSize > VIXO_SQE_AREA_BYTES) {
            VIXO_REPORT_INNER_ERR("sqeInfo.sqeSize %u should be between (0, %u], please Check.\n", sqeInfo.sqeSize,
                                  VIXO_SQE_AREA_BYTES);
            return VIXO_FAILED;
        }
        if (sqeInfo.argsPtr == nullptr) {
            VIXO_REPORT_INNER_ERR("sqeInfo.argsPtr is nullptr, please Check. \n");
            return VIXO_FAILED;
        }
        std::shared_ptr<VixoOpsDesc> desc;
        // Has its own catch so that a failed construction is reported as such and not by the
        // general message below.
        try {
            desc = std::make_shared<DynamicGraphOpsDesc>(context, ioAddrs, workspaceSizes);
        } catch (...) {
            VIXO_REPORT_INNER_ERR("Make VixoOpsDescPtr fail \n");
            return VIXO_FAILED;
        }
        uint32_t ret = GraphVixoAdapter::Instance().BuildCmdlist(desc, sqeInfo);
        if (ret != 0) {
            // The adapter's failure value 0xFFFFFFFF appears as -1 in this record because of the
            // cast.
            VIXO_REPORT_INNER_ERR("Build vixo cmdlist fail, ret = %d\n", static_cast<int>(ret));
            return VIXO_FAILED;
        }
        VIXO_LOGD("exit BuildVixoCmdlistV2\n");
        return 0;
    } catch (...) {
        VIXO_REPORT_INNER_ERR("BuildVixoCmdlistV2 stopped by an exception.");
        return VIXO_FAILED;
    }
}

uint32_t CalcOpWorkspaceMemSize(kort::VixoContext* context, size_t& size)
{
    try {
        VIXO_LOGD("CalcOpWorkspaceMemSize size");
        if (context == nullptr) {
            VIXO_REPORT_INNER_ERR("context is NULL, please Check. \n");
            return VIXO_FAILED;
        }
        std::shared_ptr<VixoOpsDesc> desc;
        try {
            // Built from the context alone, as this request has no io addresses or workspace sizes
            // to give.
            desc = std::make_shared<DynamicGraphOpsDesc>(context);
        } catch (...) {
            VIXO_REPORT_INNER_ERR("Make VixoOpsDescPtr fail \n");
            return VIXO_FAILED;
        }
        uint32_t ret = GraphVixoAdapter::Instance().CalcWorkSpaceMemSize(desc, size);
        if (ret != 0) {
            VIXO_REPORT_INNER_ERR("Calc work space mem size fail, ret = %d\n", static_cast<int>(ret));
            return VIXO_FAILED;
        }
        return 0;
    } catch (...) {
        VIXO_REPORT_INNER_ERR("CalcOpWorkspaceMemSize stopped by an exception.");
        return VIXO_FAILED;
    }
}

uint32_t TarvoBatchTaskLaunch(void* taskSqe, uint32_t sqeCount, void* stream)
{
    try {
        // The macro returns from this function when it refuses. A count of 0 is not refused: the
        // loop then does nothing and the result is 0.
        VIXO_REFUSE_LAUNCH_IF_NEEDED(taskSqe, sqeCount, stream);
        const Vixo::Sqe* sqes = static_cast<const Vixo::Sqe*>(taskSqe);
        for (uint32_t i = 0; i < sqeCount; ++i) {
            // The typed index steps by sizeof(Sqe) while FreeReadOnlyMemFrom steps by
            // VIXO_SQE_BYTES, so the two must be equal for both to see the same slots. If 4
            // descriptors are launched and index 1 fails, slots 0 and 1 are left alone and slots 2
            // to 9 are freed, the unused ones included.
            uint32_t ret = Vixo::Runtime::LaunchTarvo(sqes[i], stream, false);
            if (ret != 0) {
                VIXO_REPORT_INNER_ERR("Build vixo cmdlist fail, ret = %d, sqe index:%u.", static_cast<int>(ret), i);
                // Descriptors up to i went to the media library; the rest were never handed over.
                FreeReadOnlyMemFrom(taskSqe, i + 1);
                return VIXO_FAILED;
            }
        }
        return 0;
    } catch (...) {
        VIXO_REPORT_INNER_ERR("TarvoBatchTaskLaunch stopped by an exception.");
        return VIXO_FAILED;
    }
}

uint32_t TarvoMultipleTaskLaunch(void* taskSqe, uint32_t sqeCount, void* stream)
{
    try {
        VIXO_REFUSE_LAUNCH_IF_NEEDED(taskSqe, sqeCount, stream);
        const Vixo::Sqe* sqes = static_cast<const Vixo::Sqe*>(taskSqe);
        // The single-call form of LaunchTarvo takes a vector, so the descriptors are copied out of
        // the area first.
        std::vector<Vixo::Sqe> all(sqes, sqes + sqeCount);
        uint32_t ret = Vixo::Runtime::LaunchTarvo(all, stream, false);
        // All descriptors were handed over in the one call, so there is no remaining tail to free
        // as in TarvoBatchTaskLaunch.
        if (ret != 0) {
            VIXO_REPORT_INNER_ERR("Build vixo cmdlist fail, ret = %d", static_cast<int>(ret));
            return VIXO_FAILED;
        }
        return 0;
    } catch (...) {
        VIXO_REPORT_INNER_ERR("TarvoMultipleTaskLaunch stopped by an exception.");
        return VIXO_FAILED;
    }
}

// Takes no count and visits every slot, so the area must span VIXO_MAX_SQE_NUM slots, and a slot
// without memory must hold a zero pointer. Calling it again on the same area frees nothing more.
void FreeSqeReadOnlyMem(void* sqeBase)
{
    if (sqeBase == nullptr) {
        return;
    }
    FreeReadOnlyMemFrom(sqeBase, 0);
}

}  // namespace Vixo
