/*
 * Registers two host kernels with the runtime, one that reports how much workspace a node needs
 * and one that builds the node's task descriptors and launches them on its stream. Each kernel is
 * paired with an outputs creator that must have filled output 0 before the kernel runs, because
 * the kernel only looks its record up there. The output slot owns that record and frees it through
 * the deleter stored beside it, so the kernels themselves never release it. Failures are reported
 * and come back as a nonzero status, and exceptions are caught at the edge of the kernels and
 * creators.
 */
#include "framework/vixo_rt_kernel.h"

#include <cstdint>
#include <new>
#include <vector>

#include "cbnd/cbnd.h"
#include "framework/GraphVixoAdaptApi.h"
#include "framework/TaskStream.h"
#include "framework/TensorDataAddress.h"
#include "framework/VixoLog.h"
#include "kort/kernel_register.h"

namespace vixo {
std::string VIXO_MODULE = "RT_KERNEL";
}  // namespace vixo

// Records of this file carry the runtime-kernel prefix and the tag "RT_KERNEL", and no error code.
#define RT_PREFIX "[%s:%d][%s][%s:%d][tid:%d]:"
// The format must be a string literal, since it is joined to the prefix at compile time. The six
// values ahead of the caller's arguments match the placeholders of RT_PREFIX one by one, so a
// change to either needs the same change in the other.
#define RT_RECORD(level, fmt, ...)                                                                    \
    DlogRecord(::vixo::VIXO_MODULE_ID, level, RT_PREFIX fmt, VIXO_SOURCE_NAME, __LINE__,              \
               ::vixo::VIXO_MODULE.c_str(), __func__, __LINE__, 1, ##__VA_ARGS__)
// The level is tested first, so the arguments are not evaluated at all while debug records are
// off; they must not carry needed side effects.
#define RT_LOGD(fmt, ...)                                                  \
    do {                                                                   \
        if (CheckLogLevel(::vixo::VIXO_MODULE_ID, DLOG_DEBUG) == 1) {      \
            RT_RECORD(DLOG_DEBUG, fmt, ##__VA_ARGS__);                     \
        }                                                                  \
    } while (0)
// The arguments are expanded twice, once for the log record and once for the error report, so an
// argument with a side effect would take effect twice.
#define RT_REPORT_INNER_ERR(fmt, ...)                                                                      \
    do {                                                                                                   \
        RT_RECORD(DLOG_ERROR, fmt, ##__VA_ARGS__);                                                         \
        error_message::ReportInnerError(VIXO_SOURCE_NAME, __func__, __LINE__, "EN9999", fmt, ##__VA_ARGS__); \
    } while (0)
#define RT_REPORT_NULL_PARAM(name) RT_REPORT_BAD_PARAM(name, "is nullptr.")
// A runtime record that is there but cannot be used: reported as a missing one, with its reason.
#define RT_REPORT_BAD_PARAM(name, fmt, ...)                                \
    do {                                                                   \
        RT_RECORD(DLOG_ERROR, "param[%s] " fmt, name, ##__VA_ARGS__);      \
        ::vixo::ReportNullArgument(name);                                  \
    } while (0)

namespace {

constexpr uint32_t kFailed = Vixo::VIXO_FAILED;
// Shared by the creator, which allocates room for this many elements, and the size kernel, which
// writes that many; the two must agree.
constexpr uint64_t kWorkspaceSizeCapacity = 2;

// The record was allocated as a uint8_t array, so it has to be released as one; deleting it
// through the ContinuousVector type would not match the allocation.
void DeleteSizeRecord(void* record)
{
    delete[] static_cast<uint8_t*>(record);
}

// The node type of the context, or null (after a report) when the context names no op.
const char* NodeTypeOf(const kort::KernelContext* context)
{
    if (context == nullptr) {
        RT_REPORT_NULL_PARAM("context");
        return nullptr;
    }
    const kort::ComputeNodeInfo* info = context->GetComputeNodeInfo();
    if (info == nullptr) {
        RT_REPORT_NULL_PARAM("computeNodeInfo");
        return nullptr;
    }
    if (info->GetNodeType() == nullptr) {
        RT_REPORT_NULL_PARAM("nodeType");
        return nullptr;
    }
    return info->GetNodeType();
}

// The data of output 0, or null when the context has no such output.
template <typename T>
T* Output0(const kort::KernelContext* context)
{
    // The output count is checked before the slot is asked for, so a node without outputs gives
    // null instead of an access beyond its slots.
    if (context == nullptr || context->GetOutputNum() == 0) {
        return nullptr;
    }
    return context->GetOutputPointer<T>(0);
}

// Installs a new value in output 0, first running the old value's deleter so that creating the
// outputs again does not leak. A value without a deleter is taken as not owned by the slot and is
// just overwritten. The slot is used unchecked, so callers must have passed HasOutput0Slot.
void ReplaceOutput0(kort::KernelContext* context, void* value, kort::Chain::Deleter deleter)
{
    kort::Chain* slot = context->GetOutput(0);
    if (slot->data != nullptr && slot->deleter != nullptr) {
        slot->deleter(slot->data);
    }
    slot->Set(value, deleter);
}

bool HasOutput0Slot(const kort::KernelContext* context)
{
    return context != nullptr && context->GetOutputNum() > 0 && context->GetOutput(0) != nullptr;
}

}  // namespace

namespace kort {
namespace kernel {

// With ioNum as the node's inputs plus outputs, the tensor-data records lie in context inputs
// ioNum to 2 * ioNum - 1 and the workspace block list follows at 2 * ioNum. For 2 inputs and 1
// output, ioNum is 3, the data is read from slots 3 to 5 and the block list from slot 6.
uint32_t GenerateSqeAndLaunchTask(kort::KernelContext* context)
{
    // No exception may reach the runtime: it becomes a failure with an inner-error report.
    try {
        RT_LOGD("enter vixo runtime kernel.");
        const char* nodeType = NodeTypeOf(context);
        if (nodeType == nullptr) {
            return kFailed;
        }
        const kort::ComputeNodeInfo* info = context->GetComputeNodeInfo();
        const size_t ioNum = info->GetInputsNum() + info->GetOutputsNum();
        const size_t blockListIdx = 2 * ioNum;
        const auto* blocks = context->GetInputPointer<kort::ContinuousVector>(blockListIdx);
        if (blocks == nullptr) {
            RT_REPORT_NULL_PARAM("workspaceBlocks");
            return kFailed;
        }
        // The list's counts come from the runtime's record: a size beyond what was allocated, or one
        // that wraps the address-list length, must not reach the reads below.
        if (blocks->size > blocks->capacity) {
            RT_REPORT_BAD_PARAM("workspaceBlocks", "size %lu is above its capacity %lu.",
                                static_cast<unsigned long>(blocks->size), static_cast<unsigned long>(blocks->capacity));
            return kFailed;
        }
        // Compared by subtraction because the sum of size and ioNum could itself wrap to a small
        // number and pass the test.
        if (blocks->size > SIZE_MAX - ioNum) {
            RT_REPORT_BAD_PARAM("workspaceBlocks", "size %lu and %zu tensors overflow the address list.",
                                static_cast<unsigned long>(blocks->size), ioNum);
            return kFailed;
        }
        const size_t blockNum = static_cast<size_t>(blocks->size);
        // Tensor addresses come first, inputs then outputs, and the workspace blocks after them:
        // with 3 tensors and 2 blocks the list has 5 entries and block 0 sits at index 3.
        std::vector<void*> ioAddrs(ioNum + blockNum, nullptr);
        for (size_t i = 0; i < ioNum; ++i) {
            const auto* data = context->GetInputPointer<kort::TensorData>(ioNum + i);
            if (data == nullptr) {
                RT_REPORT_NULL_PARAM("inputTensorData");
                return kFailed;
            }
            ioAddrs[i] = Vixo::TensorDataAddress(*data);
        }
        const std::string opType(nodeType);
        // Each block's size goes with its address: the kernels hold what the device writes into a
        // block against it.
        std::vector<size_t> blockSizes(blockNum, 0);
        // The block array is touched only when it has elements; an empty list is valid and leaves
        // just the tensor addresses.
        if (blockNum > 0) {
            RT_LOGD("op_type : %s workspace_addr size: %zu", opType.c_str(), blockNum);
            const auto* blockPtrs = static_cast<kort::memory::MultiStreamMemBlock* const*>(blocks->GetData());
            for (size_t k = 0; k < blockNum; ++k) {
                // A missing block leaves a null address, which the command building refuses by index.
                if (blockPtrs[k] != nullptr) {
                    ioAddrs[ioNum + k] = blockPtrs[k]->GetAddr();
                    blockSizes[k] = blockPtrs[k]->GetSize();
                }
            }
        }
        // This record comes from CreateGenerateVixoSqeOutputs, which does not fill the descriptor
        // area. The area is therefore cleared on each run before building, so descriptors from an
        // earlier run cannot remain in it.
        SqeBuf* sqeBuf = Output0<SqeBuf>(context);
        if (sqeBuf == nullptr) {
            RT_REPORT_NULL_PARAM("output0");
            return kFailed;
        }
        (void)memset_s(sqeBuf->sqes, Vixo::VIXO_SQE_AREA_BYTES, 0, Vixo::VIXO_SQE_AREA_BYTES);
        // The SqeBuf pointer doubles as the address of the descriptor area, which holds because
        // the header asserts that sqes is at offset 0. The length given covers that area alone,
        // not the argument pointer and size stored behind it.
        VixoSqeInfo sqeInfo{sqeBuf, Vixo::VIXO_SQE_AREA_BYTES, 1, sqeBuf->args, sqeBuf->argsSize};
        uint32_t ret = Vixo::BuildVixoCmdlistV2(context, ioAddrs, blockSizes, sqeInfo);
        if (ret != 0) {
            RT_REPORT_INNER_ERR("build vixo cmdlistV2 failed, ret=%d.", static_cast<int>(ret));
            // The SqeBuf itself must not be deleted here: it still belongs to the output slot,
            // whose deleter would then free it a second time.
            Vixo::FreeSqeReadOnlyMem(sqeBuf);
            return kFailed;
        }
        void* stream = Vixo::TaskStream(context);
        // The launch call is chosen by the exact op type: these two go through the multiple-task
        // launch, and any other type, such as "Resize", through the batch launch.
        if (opType == "DecodeJpeg" || opType == "DecodeAndCropJpeg") {
            ret = Vixo::TarvoMultipleTaskLaunch(sqeInfo.sqePtr, sqeInfo.sqeNum, stream);
        } else {
            ret = Vixo::TarvoBatchTaskLaunch(sqeInfo.sqePtr, sqeInfo.sqeNum, stream);
        }
        if (ret != 0) {
            RT_REPORT_INNER_ERR("tarvo batch task launch failed.");
            return kFailed;
        }
        return 0;
    } catch (...) {
        RT_REPORT_INNER_ERR("%s stopped by an exception.", __func__);
        return kFailed;
    }
}

// Turns the computed byte count into the size list in output 0. A need of 4096 bytes gives the
// elements 4096 and 4096 with size 2; a need of 0 gives an empty list and leaves the elements
// unwritten.
uint32_t CalcOpWorkSpaceSize(kort::KernelContext* context)
{
    // No exception may reach the runtime: it becomes a failure with an inner-error report.
    try {
        const char* nodeType = NodeTypeOf(context);
        if (nodeType == nullptr) {
            return kFailed;
        }
        auto* sizes = Output0<kort::ContinuousVector>(context);
        if (sizes == nullptr) {
            RT_REPORT_NULL_PARAM("workspaceSizes");
            return kFailed;
        }
        // Guards the two element writes below, which would otherwise run past the record. A list
        // made by CreateCalcWorkspaceSizeOutputs has a capacity of exactly 2 and passes.
        if (sizes->capacity < kWorkspaceSizeCapacity) {
            RT_REPORT_INNER_ERR("workspaceSizes capacity %lu is below %lu.", static_cast<unsigned long>(sizes->capacity),
                                static_cast<unsigned long>(kWorkspaceSizeCapacity));
            return kFailed;
        }
        RT_LOGD("CalcOpWorkSpaceSize op type %s", nodeType);
        size_t size = 0;
        uint32_t ret = Vixo::CalcOpWorkspaceMemSize(context, size);
        if (ret != 0) {
            RT_REPORT_INNER_ERR("Calc vixo workspace size failed, ret=%d.", static_cast<int>(ret));
            return kFailed;
        }
        RT_LOGD("The needed workspace mem size is %zu", size);
        if (size > 0) {
            uint64_t* elements = static_cast<uint64_t*>(sizes->MutableData());
            elements[0] = size;
            elements[1] = size;
            sizes->size = kWorkspaceSizeCapacity;
        } else {
            sizes->size = 0;
        }
        return 0;
    } catch (...) {
        RT_REPORT_INNER_ERR("%s stopped by an exception.", __func__);
        return kFailed;
    }
}

// The slot is checked before anything is allocated, and the buffer is handed over as the last
// step, so a failure on the way leaves the previous output in place. The node argument is not
// used.
uint32_t CreateGenerateVixoSqeOutputs(const ko::Node*, kort::KernelContext* context)
{
    // No exception may reach the runtime: it becomes a failure with an inner-error report.
    try {
        if (!HasOutput0Slot(context)) {
            RT_REPORT_NULL_PARAM("output0");
            return kFailed;
        }
        SqeBuf* sqeBuf = new (std::nothrow) SqeBuf;
        if (sqeBuf == nullptr) {
            RT_REPORT_NULL_PARAM("vixoSqe");
            return kFailed;
        }
        sqeBuf->argsSize = Vixo::VIXO_ARGS_BYTES;
        sqeBuf->args = malloc(Vixo::VIXO_ARGS_BYTES);
        if (sqeBuf->args == nullptr) {
            RT_REPORT_INNER_ERR("malloc vixoSqe args failed.");
            // The slot does not own the buffer yet, so it is released here; there are no arguments
            // to free with it.
            delete sqeBuf;
            return kFailed;
        }
        ReplaceOutput0(context, sqeBuf, kort::kernel::FreeSqeBuf);
        return 0;
    } catch (...) {
        RT_REPORT_INNER_ERR("%s stopped by an exception.", __func__);
        return kFailed;
    }
}

uint32_t CreateCalcWorkspaceSizeOutputs(const ko::Node*, kort::KernelContext* context)
{
    // No exception may reach the runtime: it becomes a failure with an inner-error report.
    try {
        if (!HasOutput0Slot(context)) {
            RT_REPORT_NULL_PARAM("output0");
            return kFailed;
        }
        // The byte count covers the list's header together with room for its elements, which
        // follow it in one allocation.
        const size_t bytes = kort::ContinuousVector::BytesFor(kWorkspaceSizeCapacity);
        uint8_t* record = new (std::nothrow) uint8_t[bytes];
        if (record == nullptr) {
            return kFailed;
        }
        // No constructor runs on these raw bytes, so the capacity, size and reserved fields have
        // to be set by hand before the slot receives the record.
        auto* sizes = reinterpret_cast<kort::ContinuousVector*>(record);
        sizes->capacity = kWorkspaceSizeCapacity;
        sizes->size = 0;
        (void)memset_s(sizes->reserved, sizeof(sizes->reserved), 0, sizeof(sizes->reserved));
        ReplaceOutput0(context, record, DeleteSizeRecord);
        return 0;
    } catch (...) {
        RT_REPORT_INNER_ERR("%s stopped by an exception.", __func__);
        return kFailed;
    }
}

// Serves as the deleter of the task output, so its signature takes an untyped pointer. It mirrors
// the creator: the arguments came from malloc and go to free, the record came from new and goes to
// delete. The arguments go first, since their pointer is stored in the record; null is accepted.
void FreeSqeBuf(void* sqeBuf)
{
    if (sqeBuf == nullptr) {
        return;
    }
    SqeBuf* buf = static_cast<SqeBuf*>(sqeBuf);
    if (buf->args != nullptr) {
        free(buf->args);
        buf->args = nullptr;
    }
    delete buf;
}

}  // namespace kernel
}  // namespace kort

namespace {

// The constructors of these two constants do the registration while the library is being loaded,
// so nothing has to call into this code first.
const kort::KernelRegisterV2 g_generateSqeKernel = kort::KernelRegisterV2("GenerateSqeAndLaunchTask")
                                                       .RunFunc(kort::kernel::GenerateSqeAndLaunchTask)
                                                       .OutputsCreatorFunc(kort::kernel::CreateGenerateVixoSqeOutputs);
// The registered name differs from the function's own, CalcOpWorkSpaceSize; renaming the function
// leaves the name known to the runtime unchanged.
const kort::KernelRegisterV2 g_calcWorkspaceKernel = kort::KernelRegisterV2("CalcVixoWorkSpaceSize")
                                                         .RunFunc(kort::kernel::CalcOpWorkSpaceSize)
                                                         .OutputsCreatorFunc(kort::kernel::CreateCalcWorkspaceSizeOutputs);

}  // namespace
