#ifndef KO_OP_DESC_H
#define KO_OP_DESC_H

// The graph engine's static description of an op: its type, and a tensor description (format,
// data type, shape and origin shape) per input and output. Callers that hold a compiled graph
// build these themselves.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ko/graph_types.h"

namespace ko {

class KoShape {
public:
    KoShape() = default;
    explicit KoShape(std::vector<int64_t> dims);

    size_t GetDimNum() const;
    // 0 for a position at or beyond the rank.
    int64_t GetDim(size_t idx) const;
    const std::vector<int64_t>& GetDims() const;

private:
    std::vector<int64_t> dims_;
};

class KoTensorDesc {
public:
    KoTensorDesc() = default;
    // Shape and origin shape both `shape`.
    KoTensorDesc(const KoShape& shape, Format format, DataType dataType);

    Format GetFormat() const;
    void SetFormat(Format format);
    DataType GetDataType() const;
    void SetDataType(DataType dataType);
    // The shape as stored (padded dimensions included).
    const KoShape& GetShape() const;
    void SetShape(const KoShape& shape);
    // The shape the model sees.
    const KoShape& GetOriginShape() const;
    void SetOriginShape(const KoShape& shape);

private:
    KoShape shape_;
    KoShape originShape_;
    Format format_ = FORMAT_ND;
    DataType dataType_ = DT_FLOAT;
};

using ConstKoTensorDescPtr = std::shared_ptr<const KoTensorDesc>;

class OpDesc {
public:
    OpDesc(std::string name, std::string type);

    const std::string& GetName() const;
    std::string GetType() const;
    void AddInputDesc(const KoTensorDesc& desc);
    void AddOutputDesc(const KoTensorDesc& desc);
    // Null for an index beyond the inputs or outputs.
    ConstKoTensorDescPtr GetInputDesc(uint32_t idx) const;
    ConstKoTensorDescPtr GetOutputDesc(uint32_t idx) const;
    size_t GetAllInputsSize() const;
    size_t GetOutputsSize() const;

private:
    std::string name_;
    std::string type_;
    std::vector<ConstKoTensorDescPtr> inputs_;
    std::vector<ConstKoTensorDescPtr> outputs_;
};

}  // namespace ko

#endif
