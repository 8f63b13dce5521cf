/*
 * Turns a byte string into a complete test node and, in the other direction, writes such byte
 * strings. NodeFromBytes takes one ByteReader through header, tensors, attributes and block list,
 * hands tensors and attributes to a NodeBuilder and records in the FuzzNode what was read. Reading
 * has no failure path: a modulo brings counts and choices into range, and missing bytes are zeros.
 * Nothing in the bytes marks where a field starts, so NodeBytesWriter has to append fields in
 * exactly the order and widths the reader takes them.
 */
#include "node_bytes.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vixo_fuzz {
namespace {

constexpr uint8_t kWideDimTag = 0xF0;
// Bytes ahead of the row offsets in a list-of-lists record, the offsets taking 8 bytes each. Has
// to agree with the layout ListListIntRecord produces, or the hole lands elsewhere.
constexpr size_t kListHeaderBytes = 56;
constexpr uint8_t kHostDataLimit = 49;
// Host memory of an input: its bytes up to this many (kernels read only a few configuration values
// on the host; pictures are device memory and never read), and at least a few words.
constexpr size_t kHostBytesCap = 4096;
constexpr size_t kHostBytesMin = 64;

// Address managers a tensor may name: one that gives the address back, one that fails, and one that
// answers success with no address.
uint32_t SameAddress(const void* addr, uint32_t, void** result)
{
    *result = const_cast<void*>(addr);
    return 0;
}
uint32_t FailingManager(const void*, uint32_t, void**)
{
    return 1;
}
uint32_t NullManager(const void*, uint32_t, void** result)
{
    *result = nullptr;
    return 0;
}
constexpr kort::TensorAddrManager kManagers[] = {SameAddress, FailingManager, NullManager};

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Copies up to sizeof(T) bytes in host order and leaves the rest zero when the data runs out:
    // with two bytes left, 0x34 0x12, a four-byte read gives 0x1234 on a little-endian host. A
    // null pointer of size 0 is never read.
    template <typename T>
    T Get()
    {
        uint8_t raw[sizeof(T)] = {};
        for (size_t i = 0; i < sizeof(T) && pos_ < size_; ++i) {
            raw[i] = data_[pos_++];
        }
        T value;
        std::memcpy(&value, raw, sizeof(T));
        return value;
    }

    // Rank 0 to 6. Tags 0xF0 to 0xFF all announce an eight-byte value, which may be zero, negative
    // or huge.
    std::vector<int64_t> Dims()
    {
        std::vector<int64_t> dims(Get<uint8_t>() % 7);
        for (int64_t& dim : dims) {
            uint8_t tag = Get<uint8_t>();
            dim = tag < kWideDimTag ? tag : Get<int64_t>();
        }
        return dims;
    }

    std::vector<int64_t> Values(size_t count)
    {
        std::vector<int64_t> values(count);
        for (int64_t& value : values) {
            value = Get<int64_t>();
        }
        return values;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// hasHostData tells host data of length 0 from none given at all; NodeFromBytes treats the two
// differently.
struct ReadTensorSpec {
    vixo_test::TensorSpec tensorSpec;
    bool hasHostData = false;
    std::vector<uint8_t> hostData;
};

// Reads the override payloads ahead of the dimensions and a storage shape last of all. The format
// word is taken as it comes, while data types are reduced to 0 to 28.
ReadTensorSpec ReadTensor(ByteReader& in)
{
    ReadTensorSpec read;
    vixo_test::TensorSpec& tensorSpec = read.tensorSpec;
    tensorSpec.format = static_cast<ko::Format>(in.Get<int32_t>());
    tensorSpec.dataType = static_cast<ko::DataType>(in.Get<uint8_t>() % 29);
    const uint8_t overrides = in.Get<uint8_t>();
    if (overrides & kTensorFormat) {
        tensorSpec.tensorFormat = static_cast<ko::Format>(in.Get<int32_t>());
    }
    if (overrides & kTensorType) {
        tensorSpec.tensorDataType = static_cast<ko::DataType>(in.Get<uint8_t>() % 29);
    }
    if (overrides & kHostData) {
        read.hasHostData = true;
        read.hostData.resize(in.Get<uint8_t>() % kHostDataLimit);
        for (uint8_t& byte : read.hostData) {
            byte = in.Get<uint8_t>();
        }
    }
    if (overrides & kAddrManager) {
        tensorSpec.manager = kManagers[in.Get<uint8_t>() % (sizeof(kManagers) / sizeof(kManagers[0]))];
    }
    tensorSpec.dims = in.Dims();
    if (overrides & kStorageDims) {
        tensorSpec.storageDims = in.Dims();
    }
    return read;
}

// The bytes the tensor's shape says it holds, capped (a product of any dimensions must not wrap).
size_t HostBytes(const vixo_test::TensorSpec& tensorSpec)
{
    const std::vector<int64_t>& dims = tensorSpec.storageDims ? *tensorSpec.storageDims : tensorSpec.dims;
    size_t bytes = vixo_test::ElementBytes(tensorSpec.tensorDataType.value_or(tensorSpec.dataType));
    for (int64_t dim : dims) {
        if (dim <= 0) {
            bytes = 0;
            break;
        }
        // bytes is at most 4096 after each step and the next factor is below 4096, so the product
        // cannot wrap. With one-byte elements {1, 48, 64, 3} gives 1, 48, 3072, then 9216 capped
        // to 4096.
        bytes = static_cast<uint64_t>(dim) >= kHostBytesCap ? kHostBytesCap
                                                           : std::min(kHostBytesCap, bytes * static_cast<size_t>(dim));
    }
    return std::max(bytes, kHostBytesMin);
}

void ReadAttr(ByteReader& in, vixo_test::NodeBuilder& builder, std::vector<AttrKind>& kinds)
{
    const AttrKind kind = static_cast<AttrKind>(in.Get<uint8_t>() % kAttrKinds);
    // Noted for every attribute, absent ones too, so the position in kinds is the attribute's
    // index, as KindsAsTheOpDefines expects.
    kinds.push_back(kind);
    switch (kind) {
        case AttrKind::kInt:
            builder.IntAttr(in.Get<int64_t>());
            break;
        case AttrKind::kFloat:
            builder.FloatAttr(in.Get<float>());
            break;
        case AttrKind::kString: {
            std::string text(in.Get<uint8_t>() % 24, '\0');
            for (char& c : text) {
                c = static_cast<char>(in.Get<uint8_t>());
            }
            builder.StringAttr(text);
            break;
        }
        case AttrKind::kBool:
            builder.RawAttr({in.Get<uint8_t>()});
            break;
        case AttrKind::kListInt:
            builder.ListIntAttr(in.Values(in.Get<uint8_t>() % 6));
            break;
        case AttrKind::kListListInt:
        case AttrKind::kListListHole: {
            std::vector<std::vector<int64_t>> rows(in.Get<uint8_t>() % 5);
            for (auto& row : rows) {
                row = in.Values(in.Get<uint8_t>() % 4);
            }
            std::vector<uint8_t> record = vixo_test::ListListIntRecord(rows);
            // Read for both kinds, so they share one byte layout; only kListListHole uses it.
            const uint8_t hole = in.Get<uint8_t>();
            // No rows means no offset to clear, and the modulo below would divide by zero. With
            // two rows a hole byte of 5 picks row 1 and clears bytes 64 to 71.
            if (kind == AttrKind::kListListHole && !rows.empty()) {
                std::memset(record.data() + kListHeaderBytes + 8 * (hole % rows.size()), 0, 8);
            }
            builder.RawAttr(record);
            break;
        }
        case AttrKind::kAbsent:
            builder.AbsentAttr();
            break;
        case AttrKind::kListFloat: {
            std::vector<float> values(in.Get<uint8_t>() % 6);
            for (float& value : values) {
                value = in.Get<float>();
            }
            builder.RawAttr(vixo_test::ListFloatRecord(values));
            break;
        }
    }
}

}  // namespace

// opTypes must not be empty, as its size is a divisor. Input addresses point into made.hostData,
// so that has to live as long as the node; moving the FuzzNode leaves the buffers in place.
FuzzNode NodeFromBytes(const std::vector<std::string>& opTypes, const uint8_t* data, size_t size)
{
    ByteReader in(data, size);
    const size_t inputs = in.Get<uint8_t>() % 5;
    size_t outputs = in.Get<uint8_t>() % 5;
    const uint8_t flags = in.Get<uint8_t>();
    FuzzNode made;
    // Four bits give 0 to 15 and the list may be shorter: with 14 types, 15 chooses type 1.
    made.opType = opTypes[static_cast<size_t>(flags >> kOpTypeShift) % opTypes.size()];
    vixo_test::NodeBuilder builder(made.opType);
    std::vector<bool> hostDataGiven;
    // Reserved so that no buffer moves once a tensor points at it.
    made.hostData.reserve(inputs);
    for (size_t i = 0; i < inputs; ++i) {
        ReadTensorSpec read = ReadTensor(in);
        std::vector<uint8_t>& host = made.hostData.emplace_back(
            read.hasHostData ? read.hostData : std::vector<uint8_t>(HostBytes(read.tensorSpec), 0));
        // Host data of no bytes still points at host memory; its record says it holds none.
        if (host.empty()) {
            host.reserve(1);
        }
        read.tensorSpec.address = host.data();
        hostDataGiven.push_back(read.hasHostData);
        made.inputs.push_back(read.tensorSpec);
        builder.Input(read.tensorSpec);
    }
    vixo_test::TensorSpec last;
    for (size_t i = 0; i < outputs; ++i) {
        last = ReadTensor(in).tensorSpec;
        made.outputs.push_back(last);
        builder.Output(last);
    }
    // Repeats the last output read, so at least one is needed. kMany257 wins if both flags are
    // set; one output with kMany256 gains 255 more.
    if (outputs > 0 && (flags & (kMany256 | kMany257))) {
        for (size_t total = (flags & kMany257) ? 257 : 256; outputs < total; ++outputs) {
            made.outputs.push_back(last);
            builder.Output(last);
        }
    }
    const size_t attrs = in.Get<uint8_t>() % 8;
    for (size_t i = 0; i < attrs; ++i) {
        ReadAttr(in, builder, made.attrKinds);
    }
    made.blockCount = in.Get<uint8_t>() % 4;
    made.blockSizeRule = in.Get<uint8_t>() % kBlockSizeRules;
    made.rawBlockSize = made.blockSizeRule == kBlockSizeRaw ? in.Get<uint64_t>() : 0;
    // Applied after the attributes were read, so these flags never shift the bytes; attrKinds
    // stays filled even under kNoAttrs.
    if (flags & kNoInfo) {
        builder.NoComputeNodeInfo();
    }
    if (flags & kNoAttrs) {
        builder.NoAttrs();
    }
    made.node = builder.Build();
    // Host data given: the data record holds exactly its bytes, so too short a configuration input
    // is seen as such.
    for (size_t i = 0; i < inputs; ++i) {
        if (hostDataGiven[i]) {
            made.node->TensorAt(i).tensorData.size = made.hostData[i].size();
        }
    }
    return made;
}

// Appends exactly sizeof(T) bytes, so the argument's type sets the field width. Callers cast sizes
// and the result of | to uint8_t; uncast they would be wider and displace every later field.
template <typename T>
void NodeBytesWriter::Put(T value)
{
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes_.insert(bytes_.end(), raw, raw + sizeof(T));
}

// Holds for ranks up to 6; a rank of 7 would read back as 0 and its tags as the next fields. 96
// takes one byte, while 5000, 240 and negative values take the tag and eight bytes.
void NodeBytesWriter::Dims(const std::vector<int64_t>& dims)
{
    Put<uint8_t>(static_cast<uint8_t>(dims.size()));
    for (int64_t dim : dims) {
        if (dim >= 0 && dim < kWideDimTag) {
            Put<uint8_t>(static_cast<uint8_t>(dim));
        } else {
            Put<uint8_t>(kWideDimTag);
            Put<int64_t>(dim);
        }
    }
}

// Counts must be below 5 and flags within the low four bits, which leaves the high four for the op
// type: flag 1 with type 1 gives 0x11.
NodeBytesWriter& NodeBytesWriter::Header(uint8_t inputs, uint8_t outputs, uint8_t flags, uint8_t opTypeIdx)
{
    Put(inputs);
    Put(outputs);
    Put(static_cast<uint8_t>(flags | (opTypeIdx << kOpTypeShift)));
    return *this;
}

NodeBytesWriter& NodeBytesWriter::Tensor(uint32_t formatWord, uint8_t dataType, const std::vector<int64_t>& dims)
{
    Put(formatWord);
    Put(dataType);
    Put<uint8_t>(0);
    Dims(dims);
    return *this;
}

// Host data may be 48 bytes at most, since the reader takes the length modulo 49: 49 bytes would
// read back as none.
NodeBytesWriter& NodeBytesWriter::TensorWithHostData(uint32_t formatWord, uint8_t dataType,
                                                     const std::vector<int64_t>& dims,
                                                     const std::vector<uint8_t>& hostData)
{
    Put(formatWord);
    Put(dataType);
    Put<uint8_t>(kHostData);
    Put(static_cast<uint8_t>(hostData.size()));
    bytes_.insert(bytes_.end(), hostData.begin(), hostData.end());
    Dims(dims);
    return *this;
}

NodeBytesWriter& NodeBytesWriter::TensorWithOverrides(uint32_t formatWord, uint8_t dataType,
                                                      const std::vector<int64_t>& dims, uint32_t tensorFormat,
                                                      uint8_t tensorType, const std::vector<int64_t>& storageDims)
{
    Put(formatWord);
    Put(dataType);
    Put<uint8_t>(kTensorFormat | kTensorType | kStorageDims);
    Put(tensorFormat);
    Put(tensorType);
    Dims(dims);
    Dims(storageDims);
    return *this;
}

// Has to equal the number of attribute calls that follow, up to 7.
NodeBytesWriter& NodeBytesWriter::AttrCount(uint8_t count)
{
    Put(count);
    return *this;
}

NodeBytesWriter& NodeBytesWriter::IntAttr(int64_t value)
{
    Put(static_cast<uint8_t>(AttrKind::kInt));
    Put(value);
    return *this;
}

NodeBytesWriter& NodeBytesWriter::FloatAttr(float value)
{
    Put(static_cast<uint8_t>(AttrKind::kFloat));
    Put(value);
    return *this;
}

// The reader takes the length modulo 24, so 23 bytes is the longest text.
NodeBytesWriter& NodeBytesWriter::StringAttr(const std::string& text)
{
    Put(static_cast<uint8_t>(AttrKind::kString));
    Put(static_cast<uint8_t>(text.size()));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
}

NodeBytesWriter& NodeBytesWriter::BoolAttr(uint8_t byte)
{
    Put(static_cast<uint8_t>(AttrKind::kBool));
    Put(byte);
    return *this;
}

NodeBytesWriter& NodeBytesWriter::ListIntAttr(const std::vector<int64_t>& values)
{
    Put(static_cast<uint8_t>(AttrKind::kListInt));
    Put(static_cast<uint8_t>(values.size()));
    for (int64_t value : values) {
        Put(value);
    }
    return *this;
}

// Up to 4 rows of up to 3 values. A holeRow of 0 or more selects the kind with the zeroed offset;
// the trailing byte is written either way because the reader takes it for both kinds.
NodeBytesWriter& NodeBytesWriter::ListListIntAttr(const std::vector<std::vector<int64_t>>& rows, int holeRow)
{
    Put(static_cast<uint8_t>(holeRow < 0 ? AttrKind::kListListInt : AttrKind::kListListHole));
    Put(static_cast<uint8_t>(rows.size()));
    for (const auto& row : rows) {
        Put(static_cast<uint8_t>(row.size()));
        for (int64_t value : row) {
            Put(value);
        }
    }
    Put(static_cast<uint8_t>(holeRow < 0 ? 0 : holeRow));
    return *this;
}

NodeBytesWriter& NodeBytesWriter::ListFloatAttr(const std::vector<float>& values)
{
    Put(static_cast<uint8_t>(AttrKind::kListFloat));
    Put(static_cast<uint8_t>(values.size()));
    for (float value : values) {
        Put(value);
    }
    return *this;
}

NodeBytesWriter& NodeBytesWriter::AbsentAttr()
{
    Put(static_cast<uint8_t>(AttrKind::kAbsent));
    return *this;
}

// rawSize goes out only under kBlockSizeRaw, the one rule for which the reader looks for it.
// Leaving this call out reads as no blocks and kBlockSizeEqual, as missing bytes are zeros.
NodeBytesWriter& NodeBytesWriter::BlockList(uint8_t count, uint8_t sizeRule, uint64_t rawSize)
{
    Put(count);
    Put(sizeRule);
    if (sizeRule == kBlockSizeRaw) {
        Put(rawSize);
    }
    return *this;
}

}  // namespace vixo_fuzz
