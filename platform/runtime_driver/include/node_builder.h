#ifndef VIXO_RUNTIME_DRIVER_NODE_BUILDER_H
#define VIXO_RUNTIME_DRIVER_NODE_BUILDER_H

// Builds one image-operation node as the host runtime lays it out: the compute-node info with its
// tensor descriptions and attributes, and two kernel contexts over it.
//   task context inputs:  0..N-1 tensors, N..2N-1 their tensor-data records, 2N the workspace block
//                         list, 2N+1 the stream (when the node has one); output 0 the task buffer
//   workspace context inputs: 0..N-1 tensors; output 0 the workspace-size record
// Tests may take any slot away afterwards.
//
// Besides the original interface, the builder offers:
//   TensorSpec::storageDims      storage shape when it differs from the origin shape (dims)
//   TensorSpec::tensorFormat     format / data type of the tensor value in its slot when they differ
//   TensorSpec::tensorDataType   from the compute-node info's description (format / dataType)
//   NodeBuilder::RawAttr         an attribute of arbitrary stored bytes (malformed records, odd bools)
//   ListListIntRecord            the bytes ListListIntAttr stores, for editing before RawAttr
//   ListFloatRecord              a list record of float32 elements, for RawAttr

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kort/kernel_context.h"

namespace vixo_test {

struct TensorSpec {
    std::vector<int64_t> dims;  // origin shape, and storage shape unless storageDims is given
    ko::Format format = ko::FORMAT_NHWC;      // compute-node info's description, and the tensor's
    ko::DataType dataType = ko::DT_UINT8;     // unless tensorFormat / tensorDataType are given
    void* address = nullptr;  // null: the node picks a distinct fake device address
    kort::TensorAddrManager manager = nullptr;
    std::optional<std::vector<int64_t>> storageDims = std::nullopt;
    std::optional<ko::Format> tensorFormat = std::nullopt;
    std::optional<ko::DataType> tensorDataType = std::nullopt;
};

class Node {
public:
    Node();
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    kort::KernelContext* TaskContext() { return &taskContext_; }
    kort::KernelContext* WorkspaceContext() { return &workspaceContext_; }
    size_t IoNum() const { return tensors_.size(); }

    // Raw slot arrays (inputs, then outputs) that the contexts point at.
    std::vector<kort::Chain*>& TaskSlots() { return taskSlots_; }
    std::vector<kort::Chain*>& WorkspaceSlots() { return workspaceSlots_; }
    // Keeps only the first `count` inputs of the task context (its outputs stay).
    void TruncateTaskInputs(size_t count);
    // Sets how many outputs the contexts say they have (the slots stay).
    void SetTaskOutputCount(size_t count);
    void SetWorkspaceOutputCount(size_t count);
    kort::Chain& TaskOutputSlot() { return taskOutput_; }
    kort::Chain& WorkspaceOutputSlot() { return workspaceOutput_; }

    // Workspace blocks of the given sizes, with fake device addresses.
    void SetWorkspaceBlocks(const std::vector<uint64_t>& sizes);
    // Raw block list, for lists with missing elements.
    void SetWorkspaceBlockPointers(const std::vector<kort::memory::MultiStreamMemBlock*>& blocks);
    std::vector<void*> WorkspaceAddrs() const;

    // The address each tensor's record holds (before any address manager).
    void* TensorAddress(size_t ioIdx) const { return tensors_[ioIdx].tensorData.addr; }
    kort::Tensor& TensorAt(size_t ioIdx) { return tensors_[ioIdx]; }
    void* Stream() const { return stream_; }

    // Output data, or null before the outputs creators ran.
    void* TaskOutput() const { return taskOutput_.data; }
    kort::ContinuousVector* WorkspaceSizes() const { return static_cast<kort::ContinuousVector*>(workspaceOutput_.data); }
    // Runs the deleters of both outputs, as the runtime does when it drops them.
    void ReleaseOutputs();

private:
    friend class NodeBuilder;
    void Refresh();

    std::string opType_;
    std::string nodeName_;
    std::vector<kort::CompileTimeTensorDesc> inputDescs_;
    std::vector<kort::CompileTimeTensorDesc> outputDescs_;
    kort::RuntimeAttrs attrs_;
    kort::ComputeNodeInfo info_{};
    std::vector<kort::Tensor> tensors_;
    std::vector<kort::Chain> tensorChains_;
    std::vector<kort::Chain> dataChains_;
    std::vector<uint64_t> blockList_;
    kort::Chain blockListChain_{};
    std::vector<std::unique_ptr<kort::memory::MultiStreamMemBlock>> blocks_;
    void* stream_ = nullptr;
    kort::Chain streamChain_{};
    kort::Chain taskOutput_{};
    kort::Chain workspaceOutput_{};
    std::vector<kort::Chain*> taskSlots_;
    size_t taskInputs_ = 0;
    std::vector<kort::Chain*> workspaceSlots_;
    kort::KernelContext taskContext_{};
    kort::KernelContext workspaceContext_{};
};

class NodeBuilder {
public:
    explicit NodeBuilder(std::string opType);

    NodeBuilder& Input(const TensorSpec& tensorSpec);
    NodeBuilder& Output(const TensorSpec& tensorSpec);

    // Attributes in op-definition order, stored as the runtime stores them.
    NodeBuilder& IntAttr(int64_t value);
    NodeBuilder& FloatAttr(float value);
    NodeBuilder& BoolAttr(bool value);
    NodeBuilder& StringAttr(const std::string& value);
    NodeBuilder& ListIntAttr(const std::vector<int64_t>& values);
    NodeBuilder& ListListIntAttr(const std::vector<std::vector<int64_t>>& rows);
    NodeBuilder& AbsentAttr();
    // Stores `bytes` as they are (8-byte aligned copy).
    NodeBuilder& RawAttr(const std::vector<uint8_t>& bytes);
    NodeBuilder& NoAttrs();

    NodeBuilder& Stream(void* stream);
    NodeBuilder& NoStream();
    NodeBuilder& NoNodeType();
    NodeBuilder& NoComputeNodeInfo();

    std::unique_ptr<Node> Build() const;

private:
    std::string opType_;
    bool hasNodeType_ = true;
    bool hasInfo_ = true;
    bool hasAttrs_ = true;
    std::vector<TensorSpec> inputs_;
    std::vector<TensorSpec> outputs_;
    kort::RuntimeAttrs attrs_;
    void* stream_;
    bool hasStream_ = true;
};

// Bytes of the runtime's list attribute record: capacity, count, 40 reserved bytes, elements.
std::vector<uint8_t> ListIntRecord(const std::vector<int64_t>& values);
// The same record with float32 elements, for list-of-floats attributes (stored with RawAttr).
std::vector<uint8_t> ListFloatRecord(const std::vector<float>& values);

// Bytes of one element of the data type (1 for types the runtime gives no width).
size_t ElementBytes(ko::DataType type);
// Bytes of the list-of-lists record: header, one u64 offset per row (from the record's start), then
// each row as a list record. Offsets of row i are at byte 56 + 8 * i.
std::vector<uint8_t> ListListIntRecord(const std::vector<std::vector<int64_t>>& rows);

}  // namespace vixo_test

#endif
