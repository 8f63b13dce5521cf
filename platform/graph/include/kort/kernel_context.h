#ifndef KORT_KERNEL_CONTEXT_H
#define KORT_KERNEL_CONTEXT_H

// The values the runtime hands a kernel: shapes, tensors, the compute-node description with its
// attributes, value slots, and the continuous-vector record used for sizes and block lists.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ko/graph_types.h"

namespace kort_standin {
class RuntimeAttrsWriter;
}

namespace kort {

class Shape {
public:
    static constexpr size_t kMaxDimNum = 25;

    size_t GetDimNum() const { return static_cast<size_t>(dimNum_); }
    // 0 for an index at or beyond the dimension count.
    int64_t GetDim(size_t idx) const { return idx < GetDimNum() && idx < kMaxDimNum ? dims_[idx] : 0; }
    void SetDimNum(size_t num) { dimNum_ = num; }
    void SetDim(size_t idx, int64_t value)
    {
        if (idx < kMaxDimNum) {
            dims_[idx] = value;
        }
    }

private:
    uint64_t dimNum_ = 0;
    int64_t dims_[kMaxDimNum] = {};
};
static_assert(sizeof(Shape) == 8 + 25 * 8, "Shape: dimension count then 25 dimensions");

class StorageShape {
public:
    const Shape& GetOriginShape() const { return origin_; }
    const Shape& GetStorageShape() const { return storage_; }
    Shape& MutableOriginShape() { return origin_; }
    Shape& MutableStorageShape() { return storage_; }

private:
    Shape origin_;
    Shape storage_;
};
static_assert(sizeof(StorageShape) == 2 * sizeof(Shape), "StorageShape: origin then storage shape");

// Turns a tensor's stored address into a usable one: called with (address, 0, result pointer); 0 means
// the result holds the address.
using TensorAddrManager = uint32_t (*)(const void* addr, uint32_t operation, void** result);

struct TensorData {
    void* addr;
    TensorAddrManager manager;
    size_t size;
};

// A tensor value: it begins with its storage shape, so a slot's data reads as either.
struct Tensor {
    StorageShape storageShape;
    ko::DataType dataType;
    ko::Format storageFormat;
    TensorData tensorData;

    const StorageShape& GetShape() const { return storageShape; }
    ko::DataType GetDataType() const { return dataType; }
    ko::Format GetStorageFormat() const { return storageFormat; }
    const TensorData& GetTensorData() const { return tensorData; }
};
static_assert(offsetof(Tensor, storageShape) == 0, "a tensor begins with its storage shape");

// Compile-time description of one op input or output.
struct CompileTimeTensorDesc {
    ko::DataType dataType;
    ko::Format storageFormat;
    ko::Format originFormat;

    ko::DataType GetDataType() const { return dataType; }
    ko::Format GetStorageFormat() const { return storageFormat; }
    ko::Format GetOriginFormat() const { return originFormat; }
};

// The node's attributes in op-definition order; each holds its stored value or nothing.
class RuntimeAttrs {
public:
    size_t GetAttrNum() const;
    // Pointer to the stored value of attribute `index`, null when there is none.
    const void* GetPointerByIndex(size_t index) const;

private:
    friend class kort_standin::RuntimeAttrsWriter;
    struct Value {
        bool present;
        std::vector<uint64_t> words;  // 8-byte aligned storage of the value's bytes
    };
    std::vector<Value> values_;
};

struct ComputeNodeInfo {
    const char* nodeType;
    const char* nodeName;
    uint64_t inputsNum;
    uint64_t outputsNum;
    const CompileTimeTensorDesc* inputDescs;   // inputsNum entries, or null
    const CompileTimeTensorDesc* outputDescs;  // outputsNum entries, or null
    const RuntimeAttrs* attrs;                 // null when the node has none

    const char* GetNodeType() const { return nodeType; }
    const char* GetNodeName() const { return nodeName; }
    size_t GetInputsNum() const { return static_cast<size_t>(inputsNum); }
    size_t GetOutputsNum() const { return static_cast<size_t>(outputsNum); }
    const CompileTimeTensorDesc* GetInputDesc(size_t idx) const
    {
        return inputDescs != nullptr && idx < inputsNum ? &inputDescs[idx] : nullptr;
    }
    const CompileTimeTensorDesc* GetOutputDesc(size_t idx) const
    {
        return outputDescs != nullptr && idx < outputsNum ? &outputDescs[idx] : nullptr;
    }
    const RuntimeAttrs* GetAttrs() const { return attrs; }
};

// One value slot: the data and the function that releases it.
struct Chain {
    using Deleter = void (*)(void*);
    void* data;
    Deleter deleter;

    template <typename T>
    T* GetValue() const
    {
        return static_cast<T*>(data);
    }
    void Set(void* value, Deleter valueDeleter)
    {
        data = value;
        deleter = valueDeleter;
    }
};

class KernelContext {
public:
    uint64_t inputSize;
    uint64_t outputSize;
    const ComputeNodeInfo* computeNodeInfo;
    Chain** values;  // inputSize input slots, then outputSize output slots; any may be null

    size_t GetInputNum() const { return static_cast<size_t>(inputSize); }
    size_t GetOutputNum() const { return static_cast<size_t>(outputSize); }
    const ComputeNodeInfo* GetComputeNodeInfo() const { return computeNodeInfo; }
    // Null for an index beyond the inputs or an empty slot.
    Chain* GetInput(size_t idx) const { return idx < inputSize ? values[idx] : nullptr; }
    Chain* GetOutput(size_t idx) const { return idx < outputSize ? values[inputSize + idx] : nullptr; }
    template <typename T>
    const T* GetInputPointer(size_t idx) const
    {
        Chain* slot = GetInput(idx);
        return slot == nullptr ? nullptr : slot->GetValue<const T>();
    }
    template <typename T>
    T* GetOutputPointer(size_t idx) const
    {
        Chain* slot = GetOutput(idx);
        return slot == nullptr ? nullptr : slot->GetValue<T>();
    }
    const CompileTimeTensorDesc* GetInputDesc(size_t idx) const
    {
        return computeNodeInfo == nullptr ? nullptr : computeNodeInfo->GetInputDesc(idx);
    }
    const CompileTimeTensorDesc* GetOutputDesc(size_t idx) const
    {
        return computeNodeInfo == nullptr ? nullptr : computeNodeInfo->GetOutputDesc(idx);
    }
};

// The name under which the image library receives the same context.
using VixoContext = KernelContext;

// Continuous-vector record: capacity, size, 40 reserved bytes, then 8-byte elements.
struct ContinuousVector {
    uint64_t capacity;
    uint64_t size;
    uint8_t reserved[40];

    const void* GetData() const { return reinterpret_cast<const uint8_t*>(this) + sizeof(ContinuousVector); }
    void* MutableData() { return reinterpret_cast<uint8_t*>(this) + sizeof(ContinuousVector); }
    static constexpr size_t BytesFor(size_t capacity) { return sizeof(ContinuousVector) + capacity * 8; }
};
static_assert(sizeof(ContinuousVector) == 56, "continuous vector header is 56 bytes");
static_assert(offsetof(ContinuousVector, capacity) == 0, "capacity at byte 0");
static_assert(offsetof(ContinuousVector, size) == 8, "size at byte 8");
static_assert(offsetof(ContinuousVector, reserved) == 16, "reserved bytes at 16");

namespace memory {

// One workspace block the runtime made for a node.
class MultiStreamMemBlock {
public:
    MultiStreamMemBlock(void* addr, size_t size);
    void* GetAddr() const;
    size_t GetSize() const;

private:
    void* addr_;
    size_t size_;
};

}  // namespace memory

}  // namespace kort

#endif
