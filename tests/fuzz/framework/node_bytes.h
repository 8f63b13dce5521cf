#ifndef VIXO_TESTS_FUZZ_FRAMEWORK_NODE_BYTES_H
#define VIXO_TESTS_FUZZ_FRAMEWORK_NODE_BYTES_H

// One image-operation node as a string of bytes, read by the descriptor fuzzer and written by its
// seed program. Every byte string reads as some node: values are taken modulo their ranges and a
// short input reads as zeros.
//   u8 inputs % 5, u8 outputs % 5, u8 flags (kMany256/kMany257/kNoInfo/kNoAttrs; the high four
//      bits choose the op type among those the reader is given)
//   per tensor: u32 format word, u8 data type, u8 overrides (kTensorFormat: u32, kTensorType: u8,
//               kStorageDims: a second dimension list, kHostData: u8 length % 49 and the bytes,
//               kAddrManager: u8 manager % 3), dimension list
//   dimension list: u8 rank % 7, then per dimension u8 tag: below 0xF0 the value, else an i64
//   u8 attribute count % 8, per attribute u8 kind % 9 and its payload (see AttrKind)
//   workspace block list: u8 block count % 4, u8 size rule (kBlockSize*), u64 size for kBlockSizeRaw
// Every input lives in host memory (zeros, then its host data), as configuration inputs are read on
// the host; its data record holds the host data's length when host data is given.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "node_builder.h"

namespace vixo_fuzz {

enum class AttrKind : uint8_t {
    kInt = 0,          // i64
    kFloat = 1,        // f32
    kString = 2,       // u8 length % 24, bytes (a NUL among them ends the text early)
    kBool = 3,         // one raw byte
    kListInt = 4,      // u8 count % 6, i64 each
    kListListInt = 5,  // u8 rows % 5, per row u8 count % 4 and i64 each
    kAbsent = 6,       // no value
    kListListHole = 7, // as kListListInt, then u8 row % rows whose record offset is 0
    kListFloat = 8,    // u8 count % 6, f32 each
};
constexpr uint8_t kAttrKinds = 9;

enum NodeFlags : uint8_t {
    kMany256 = 1,  // outputs repeated up to 256
    kMany257 = 2,  // outputs repeated up to 257
    kNoInfo = 4,
    kNoAttrs = 8,
};
constexpr uint8_t kOpTypeShift = 4;

enum TensorOverrides : uint8_t {
    kTensorFormat = 1,
    kTensorType = 2,
    kStorageDims = 4,
    kHostData = 8,
    kAddrManager = 16,
};

// How the block list's size is set against its capacity (the block count).
enum BlockSizeRule : uint8_t {
    kBlockSizeEqual = 0,  // size == capacity
    kBlockSizeLess = 1,   // size == capacity - 1 (or 0)
    kBlockSizeRaw = 2,    // size is the u64 that follows
};
constexpr uint8_t kBlockSizeRules = 3;

struct FuzzNode {
    std::string opType;
    std::unique_ptr<vixo_test::Node> node;
    std::vector<AttrKind> attrKinds;
    std::vector<vixo_test::TensorSpec> inputs;
    std::vector<vixo_test::TensorSpec> outputs;
    std::vector<std::vector<uint8_t>> hostData;  // one per input, where its data record points
    uint8_t blockCount = 0;
    uint8_t blockSizeRule = kBlockSizeEqual;
    uint64_t rawBlockSize = 0;
};

// The bytes of `values` as host data of a tensor.
template <typename T>
std::vector<uint8_t> ValueBytes(const std::vector<T>& values)
{
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    if (!values.empty()) {
        std::memcpy(bytes.data(), values.data(), bytes.size());
    }
    return bytes;
}

FuzzNode NodeFromBytes(const std::vector<std::string>& opTypes, const uint8_t* data, size_t size);

// Writes the byte form; each call appends one field group in the order above.
class NodeBytesWriter {
public:
    NodeBytesWriter& Header(uint8_t inputs, uint8_t outputs, uint8_t flags = 0, uint8_t opTypeIdx = 0);
    NodeBytesWriter& Tensor(uint32_t formatWord, uint8_t dataType, const std::vector<int64_t>& dims);
    // A tensor whose data record holds `hostData` (configuration inputs).
    NodeBytesWriter& TensorWithHostData(uint32_t formatWord, uint8_t dataType, const std::vector<int64_t>& dims,
                                        const std::vector<uint8_t>& hostData);
    // A tensor whose slot value differs from its description, with its own storage shape.
    NodeBytesWriter& TensorWithOverrides(uint32_t formatWord, uint8_t dataType, const std::vector<int64_t>& dims,
                                         uint32_t tensorFormat, uint8_t tensorType,
                                         const std::vector<int64_t>& storageDims);
    NodeBytesWriter& AttrCount(uint8_t count);
    NodeBytesWriter& IntAttr(int64_t value);
    NodeBytesWriter& FloatAttr(float value);
    NodeBytesWriter& StringAttr(const std::string& text);
    NodeBytesWriter& BoolAttr(uint8_t byte);
    NodeBytesWriter& ListIntAttr(const std::vector<int64_t>& values);
    NodeBytesWriter& ListListIntAttr(const std::vector<std::vector<int64_t>>& rows, int holeRow = -1);
    NodeBytesWriter& ListFloatAttr(const std::vector<float>& values);
    NodeBytesWriter& AbsentAttr();
    NodeBytesWriter& BlockList(uint8_t count, uint8_t sizeRule = kBlockSizeEqual, uint64_t rawSize = 0);
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    void Dims(const std::vector<int64_t>& dims);
    template <typename T>
    void Put(T value);
    std::vector<uint8_t> bytes_;
};

}  // namespace vixo_fuzz

#endif
