/*
 * Collects tensor specs and attributes step by step, then turns them into a node whose runtime
 * contexts point into storage the node itself owns. Build copies the builder's state, makes
 * descriptions and tensors, wraps the tensors in chains, lists those chains as slots and lets
 * Refresh aim the contexts at the slot arrays. These links are plain pointers, so a container has
 * to reach its final size before anything points into it. The record functions lay out list
 * attributes as flat bytes.
 */
#include "node_builder.h"

#include <cstring>

#include "graph_standin/runtime_control.h"

namespace vixo_test {
namespace {

// Fake device addresses: never dereferenced, only passed on and compared.
constexpr uint64_t kTensorAddrBase = 0xD0000000ULL;
constexpr uint64_t kBlockAddrBase = 0xE0000000ULL;
constexpr uint64_t kStreamAddr = 0x5EA0000ULL;

void SetShape(kort::Shape& shape, const std::vector<int64_t>& dims)
{
    shape.SetDimNum(dims.size());
    for (size_t i = 0; i < dims.size(); ++i) {
        shape.SetDim(i, dims[i]);
    }
}

// The byte size comes from the storage shape and the tensor's own data type, not from the
// description's. Storage {1, 4, 6, 3} of DT_FLOAT16 gives 2 * 72 = 144 bytes; an empty shape keeps
// the width of one element.
kort::Tensor MakeTensor(const TensorSpec& tensorSpec, size_t ioIdx)
{
    kort::Tensor t{};
    const std::vector<int64_t>& storage = tensorSpec.storageDims ? *tensorSpec.storageDims : tensorSpec.dims;
    SetShape(t.storageShape.MutableOriginShape(), tensorSpec.dims);
    SetShape(t.storageShape.MutableStorageShape(), storage);
    t.dataType = tensorSpec.tensorDataType.value_or(tensorSpec.dataType);
    t.storageFormat = tensorSpec.tensorFormat.value_or(tensorSpec.format);
    size_t bytes = ElementBytes(t.dataType);
    for (int64_t d : storage) {
        // A zero or negative dimension makes the whole size 0, so an unknown -1 never turns into a
        // huge unsigned factor.
        bytes *= d > 0 ? static_cast<size_t>(d) : 0;
    }
    void* addr = tensorSpec.address != nullptr ? tensorSpec.address : reinterpret_cast<void*>(kTensorAddrBase + 0x1000000ULL * ioIdx);
    t.tensorData = kort::TensorData{addr, tensorSpec.manager, bytes};
    return t;
}

// The list record's header, then the elements packed at their own width.
template <typename T>
std::vector<uint8_t> ListRecordOf(const std::vector<T>& values)
{
    // Zero filling also clears the reserved header bytes. Three int64 values take 56 + 24 = 80
    // bytes, three floats 56 + 12 = 68.
    std::vector<uint8_t> bytes(sizeof(kort::ContinuousVector) + values.size() * sizeof(T), 0);
    auto* header = reinterpret_cast<kort::ContinuousVector*>(bytes.data());
    header->capacity = values.size();
    header->size = values.size();
    if (!values.empty()) {
        std::memcpy(header->MutableData(), values.data(), values.size() * sizeof(T));
    }
    return bytes;
}

}  // namespace

size_t ElementBytes(ko::DataType type)
{
    switch (type) {
        case ko::DT_FLOAT:
        case ko::DT_INT32:
        case ko::DT_UINT32:
            return 4;
        case ko::DT_FLOAT16:
        case ko::DT_INT16:
        case ko::DT_UINT16:
        case ko::DT_BF16:
            return 2;
        case ko::DT_INT64:
        case ko::DT_UINT64:
        case ko::DT_DOUBLE:
            return 8;
        default:
            return 1;
    }
}

std::vector<uint8_t> ListIntRecord(const std::vector<int64_t>& values)
{
    return ListRecordOf(values);
}

std::vector<uint8_t> ListFloatRecord(const std::vector<float>& values)
{
    return ListRecordOf(values);
}

Node::Node() = default;

Node::~Node()
{
    ReleaseOutputs();
}

// Clearing data and deleter after the call makes a second release do nothing, which matters
// because the destructor runs this again after an explicit release.
void Node::ReleaseOutputs()
{
    for (kort::Chain* slot : {&taskOutput_, &workspaceOutput_}) {
        if (slot->data != nullptr && slot->deleter != nullptr) {
            slot->deleter(slot->data);
        }
        slot->data = nullptr;
        slot->deleter = nullptr;
    }
}

// The contexts hold bare pointers into the slot vectors, so this has to follow a change that may
// move or shorten them.
void Node::Refresh()
{
    taskContext_.inputSize = taskInputs_;
    taskContext_.values = taskSlots_.data();
    workspaceContext_.values = workspaceSlots_.data();
}

void Node::TruncateTaskInputs(size_t count)
{
    if (count < taskInputs_) {
        // Outputs directly follow the inputs, so dropped inputs are cut out of the middle. With
        // two tensors and a stream there are 6 inputs; keeping 3 erases slots 3 to 5 and brings
        // the task output from slot 6 to slot 3.
        taskSlots_.erase(taskSlots_.begin() + static_cast<std::ptrdiff_t>(count),
                         taskSlots_.begin() + static_cast<std::ptrdiff_t>(taskInputs_));
        taskInputs_ = count;
    }
    Refresh();
}

void Node::SetTaskOutputCount(size_t count)
{
    taskContext_.outputSize = count;
}

void Node::SetWorkspaceOutputCount(size_t count)
{
    workspaceContext_.outputSize = count;
}

void Node::SetWorkspaceBlocks(const std::vector<uint64_t>& sizes)
{
    blocks_.clear();
    std::vector<kort::memory::MultiStreamMemBlock*> pointers;
    for (size_t k = 0; k < sizes.size(); ++k) {
        void* addr = reinterpret_cast<void*>(kBlockAddrBase + 0x1000000ULL * k);
        blocks_.push_back(std::make_unique<kort::memory::MultiStreamMemBlock>(addr, sizes[k]));
        pointers.push_back(blocks_.back().get());
    }
    SetWorkspaceBlockPointers(pointers);
}

// The node only borrows these blocks: the caller keeps them alive while the list is in use, and
// null elements are stored as they are. WorkspaceAddrs reads blocks_, so it does not reflect a
// list set directly here.
void Node::SetWorkspaceBlockPointers(const std::vector<kort::memory::MultiStreamMemBlock*>& blocks)
{
    blockList_.assign(kort::ContinuousVector::BytesFor(blocks.size()) / 8, 0);
    auto* list = reinterpret_cast<kort::ContinuousVector*>(blockList_.data());
    list->capacity = blocks.size();
    list->size = blocks.size();
    if (!blocks.empty()) {
        std::memcpy(list->MutableData(), blocks.data(), blocks.size() * sizeof(void*));
    }
    // The assignment may have moved the storage. The slot points at the chain, so updating the
    // chain is enough and no Refresh is needed.
    blockListChain_.data = blockList_.data();
}

std::vector<void*> Node::WorkspaceAddrs() const
{
    std::vector<void*> addrs;
    for (const auto& block : blocks_) {
        addrs.push_back(block->GetAddr());
    }
    return addrs;
}

NodeBuilder::NodeBuilder(std::string opType) : opType_(std::move(opType)), stream_(reinterpret_cast<void*>(kStreamAddr))
{
}

NodeBuilder& NodeBuilder::Input(const TensorSpec& tensorSpec)
{
    inputs_.push_back(tensorSpec);
    return *this;
}

NodeBuilder& NodeBuilder::Output(const TensorSpec& tensorSpec)
{
    outputs_.push_back(tensorSpec);
    return *this;
}

NodeBuilder& NodeBuilder::IntAttr(int64_t value)
{
    kort_standin::RuntimeAttrsWriter::Append(attrs_, &value, sizeof(value));
    return *this;
}

NodeBuilder& NodeBuilder::FloatAttr(float value)
{
    kort_standin::RuntimeAttrsWriter::Append(attrs_, &value, sizeof(value));
    return *this;
}

NodeBuilder& NodeBuilder::BoolAttr(bool value)
{
    uint8_t byte = value ? 1 : 0;
    kort_standin::RuntimeAttrsWriter::Append(attrs_, &byte, 1);
    return *this;
}

NodeBuilder& NodeBuilder::StringAttr(const std::string& value)
{
    kort_standin::RuntimeAttrsWriter::Append(attrs_, value.c_str(), value.size() + 1);
    return *this;
}

NodeBuilder& NodeBuilder::ListIntAttr(const std::vector<int64_t>& values)
{
    std::vector<uint8_t> bytes = ListIntRecord(values);
    kort_standin::RuntimeAttrsWriter::Append(attrs_, bytes.data(), bytes.size());
    return *this;
}

// Rows {1, 2} and {3} give a 72-byte front part, header plus two offsets. Row 0 starts at 72 and
// takes 72 bytes, row 1 starts at 144 and takes 64, for 208 bytes in all.
std::vector<uint8_t> ListListIntRecord(const std::vector<std::vector<int64_t>>& rows)
{
    std::vector<uint8_t> bytes(kort::ContinuousVector::BytesFor(rows.size()), 0);
    auto* header = reinterpret_cast<kort::ContinuousVector*>(bytes.data());
    header->capacity = rows.size();
    header->size = rows.size();
    // Offsets are gathered aside and copied in last, since each insert may move the buffer and
    // leave header dangling.
    std::vector<uint64_t> offsets;
    for (const auto& row : rows) {
        offsets.push_back(bytes.size());
        std::vector<uint8_t> record = ListIntRecord(row);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    if (!offsets.empty()) {
        std::memcpy(bytes.data() + sizeof(kort::ContinuousVector), offsets.data(), offsets.size() * 8);
    }
    return bytes;
}

NodeBuilder& NodeBuilder::ListListIntAttr(const std::vector<std::vector<int64_t>>& rows)
{
    return RawAttr(ListListIntRecord(rows));
}

NodeBuilder& NodeBuilder::RawAttr(const std::vector<uint8_t>& bytes)
{
    kort_standin::RuntimeAttrsWriter::Append(attrs_, bytes.data(), bytes.size());
    return *this;
}

NodeBuilder& NodeBuilder::AbsentAttr()
{
    kort_standin::RuntimeAttrsWriter::AppendAbsent(attrs_);
    return *this;
}

NodeBuilder& NodeBuilder::NoAttrs()
{
    hasAttrs_ = false;
    return *this;
}

NodeBuilder& NodeBuilder::Stream(void* stream)
{
    stream_ = stream;
    hasStream_ = true;
    return *this;
}

// Removes the stream's slot altogether, whereas Stream(nullptr) keeps the slot with a null stream
// in it. A later Stream call brings the slot back.
NodeBuilder& NodeBuilder::NoStream()
{
    hasStream_ = false;
    return *this;
}

NodeBuilder& NodeBuilder::NoNodeType()
{
    hasNodeType_ = false;
    return *this;
}

NodeBuilder& NodeBuilder::NoComputeNodeInfo()
{
    hasInfo_ = false;
    return *this;
}

std::unique_ptr<Node> NodeBuilder::Build() const
{
    auto node = std::make_unique<Node>();
    Node& n = *node;
    n.opType_ = opType_;
    n.nodeName_ = opType_ + "_node";
    n.attrs_ = attrs_;
    for (const auto& tensorSpec : inputs_) {
        n.inputDescs_.push_back(kort::CompileTimeTensorDesc{tensorSpec.dataType, tensorSpec.format, tensorSpec.format});
        // The size before the push is this tensor's index, and outputs continue after the inputs:
        // with two inputs the first output is tensor 2, at 0xD2000000 by default.
        n.tensors_.push_back(MakeTensor(tensorSpec, n.tensors_.size()));
    }
    for (const auto& tensorSpec : outputs_) {
        n.outputDescs_.push_back(kort::CompileTimeTensorDesc{tensorSpec.dataType, tensorSpec.format, tensorSpec.format});
        n.tensors_.push_back(MakeTensor(tensorSpec, n.tensors_.size()));
    }
    // Taken only now that the description vectors are full, because a push_back could move their
    // elements. The strings are the node's own copies, so the pointers outlast the builder.
    n.info_ = kort::ComputeNodeInfo{hasNodeType_ ? n.opType_.c_str() : nullptr,
                                    n.nodeName_.c_str(),
                                    inputs_.size(),
                                    outputs_.size(),
                                    n.inputDescs_.empty() ? nullptr : n.inputDescs_.data(),
                                    n.outputDescs_.empty() ? nullptr : n.outputDescs_.data(),
                                    hasAttrs_ ? &n.attrs_ : nullptr};
    const size_t ioNum = n.tensors_.size();
    n.tensorChains_.resize(ioNum);
    n.dataChains_.resize(ioNum);
    for (size_t i = 0; i < ioNum; ++i) {
        n.tensorChains_[i] = kort::Chain{&n.tensors_[i], nullptr};
        // Points at the record inside the same tensor, so an edit through TensorAt shows up in
        // both inputs.
        n.dataChains_[i] = kort::Chain{&n.tensors_[i].tensorData, nullptr};
    }
    n.SetWorkspaceBlocks({});
    n.stream_ = hasStream_ ? stream_ : nullptr;
    n.streamChain_ = kort::Chain{n.stream_, nullptr};

    for (auto& chain : n.tensorChains_) {
        n.taskSlots_.push_back(&chain);
        n.workspaceSlots_.push_back(&chain);
    }
    for (auto& chain : n.dataChains_) {
        n.taskSlots_.push_back(&chain);
    }
    n.taskSlots_.push_back(&n.blockListChain_);
    if (hasStream_) {
        n.taskSlots_.push_back(&n.streamChain_);
    }
    // Counted before the output slot is added. Three tensors with a stream give 3 + 3 + 1 + 1 = 8
    // inputs, and the task output sits in slot 8.
    n.taskInputs_ = n.taskSlots_.size();
    n.taskSlots_.push_back(&n.taskOutput_);
    n.workspaceSlots_.push_back(&n.workspaceOutput_);

    const kort::ComputeNodeInfo* info = hasInfo_ ? &n.info_ : nullptr;
    n.taskContext_ = kort::KernelContext{n.taskInputs_, 1, info, nullptr};
    n.workspaceContext_ = kort::KernelContext{ioNum, 1, info, nullptr};
    n.Refresh();
    return node;
}

}  // namespace vixo_test
