/*
 * Holds operator descriptions: a name, a type, and ordered lists of input and output tensor
 * descriptions, each with a format, a data type and two shapes. Tensor descriptions are copied
 * when added and then shared as const pointers. Lookups past the end return a neutral value
 * instead of failing.
 */
#include "ko/op_desc.h"

#include <utility>

namespace ko {

KoShape::KoShape(std::vector<int64_t> dims) : dims_(std::move(dims)) {}

size_t KoShape::GetDimNum() const
{
    return dims_.size();
}

// An index past the end gives 0, which looks the same as a real dimension of 0; compare with
// GetDimNum to tell them apart.
int64_t KoShape::GetDim(size_t idx) const
{
    return idx < dims_.size() ? dims_[idx] : 0;
}

const std::vector<int64_t>& KoShape::GetDims() const
{
    return dims_;
}

// Both shapes start out equal; afterwards SetShape and SetOriginShape each change just their own.
KoTensorDesc::KoTensorDesc(const KoShape& shape, Format format, DataType dataType)
    : shape_(shape), originShape_(shape), format_(format), dataType_(dataType)
{
}

Format KoTensorDesc::GetFormat() const
{
    return format_;
}

void KoTensorDesc::SetFormat(Format format)
{
    format_ = format;
}

DataType KoTensorDesc::GetDataType() const
{
    return dataType_;
}

void KoTensorDesc::SetDataType(DataType dataType)
{
    dataType_ = dataType;
}

const KoShape& KoTensorDesc::GetShape() const
{
    return shape_;
}

void KoTensorDesc::SetShape(const KoShape& shape)
{
    shape_ = shape;
}

const KoShape& KoTensorDesc::GetOriginShape() const
{
    return originShape_;
}

void KoTensorDesc::SetOriginShape(const KoShape& shape)
{
    originShape_ = shape;
}

OpDesc::OpDesc(std::string name, std::string type) : name_(std::move(name)), type_(std::move(type)) {}

const std::string& OpDesc::GetName() const
{
    return name_;
}

std::string OpDesc::GetType() const
{
    return type_;
}

void OpDesc::AddInputDesc(const KoTensorDesc& desc)
{
    // Stores a copy, so later changes to the caller's desc do not reach this operator.
    inputs_.push_back(std::make_shared<const KoTensorDesc>(desc));
}

void OpDesc::AddOutputDesc(const KoTensorDesc& desc)
{
    outputs_.push_back(std::make_shared<const KoTensorDesc>(desc));
}

// Null when idx is past the last input.
ConstKoTensorDescPtr OpDesc::GetInputDesc(uint32_t idx) const
{
    return idx < inputs_.size() ? inputs_[idx] : nullptr;
}

ConstKoTensorDescPtr OpDesc::GetOutputDesc(uint32_t idx) const
{
    return idx < outputs_.size() ? outputs_[idx] : nullptr;
}

size_t OpDesc::GetAllInputsSize() const
{
    return inputs_.size();
}

size_t OpDesc::GetOutputsSize() const
{
    return outputs_.size();
}

}  // namespace ko
