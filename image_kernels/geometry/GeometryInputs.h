#ifndef VIXO_GEOMETRY_GEOMETRY_INPUTS_H
#define VIXO_GEOMETRY_GEOMETRY_INPUTS_H

// What the geometry kernels read of the runtime context beside the descriptor: input tensors, their
// host data and the node's runtime attributes. An input is present only when it is one of the op's
// own inputs, so an output tensor or a tensor-data record in a later slot is never taken for it.
// The macros report in the calling kernel and return 0xFFFFFFFF from it, so that the records name
// the kernel's file, function and line.

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "framework/VixoLog.h"
#include "framework/VixoSqeInfo.h"
#include "kort/kernel_context.h"

namespace Vixo {

// The tensor of op input `idx`, null when the node has no such input or its slot holds none.
const kort::Tensor* OpInputTensor(const kort::VixoContext* ctx, size_t idx);
// The usable host address of the tensor's data, null when there is none.
const void* InputHostData(const kort::Tensor& tensor);
// The node's runtime attributes, null when there are none.
const kort::RuntimeAttrs* NodeAttrs(const kort::VixoContext* ctx);
// Attribute `idx` as a zero-terminated string, null when it has no value.
const char* AttrText(const kort::RuntimeAttrs& attrs, size_t idx);

// A bool attribute: any stored byte other than 0 is true; false, leaving `value`, when it has none.
bool AttrBool(const kort::RuntimeAttrs& attrs, size_t idx, bool& value);
// The element count of an integer-list attribute in `count`, and in `values` its elements when there
// are at most `maxItems` of them (else `values` is left empty); false when it has no value.
bool AttrIntList(const kort::RuntimeAttrs& attrs, size_t idx, size_t maxItems, uint64_t& count,
                 std::vector<int64_t>& values);

// Attribute `idx` as a float32 or int64 value (bools through AttrBool: not every byte is a bool);
// false, leaving `value`, when it has none.
template <typename T>
bool AttrScalar(const kort::RuntimeAttrs& attrs, size_t idx, T& value)
{
    const void* stored = attrs.GetPointerByIndex(idx);
    if (stored == nullptr) {
        return false;
    }
    std::memcpy(&value, stored, sizeof(value));
    return true;
}

}  // namespace Vixo

// kort::VixoContext* `ctx` from the descriptor; the static descriptor has none.
#define VIXO_TAKE_CONTEXT_OR_FAIL(ctx, desc)  \
    kort::VixoContext* ctx = (desc)->GetDesc(); \
    if (ctx == nullptr) {                     \
        VIXO_REPORT_NULL_ARG("context");      \
        return ::Vixo::VIXO_FAILED;           \
    }                                         \
    static_assert(true, "")

// const char* `text` of string attribute `idx`, or a null-argument report naming `name`.
#define VIXO_TAKE_TEXT_ATTR_OR_FAIL(text, attrs, idx, name) \
    const char* text = ::Vixo::AttrText((attrs), (idx));    \
    if (text == nullptr) {                                  \
        VIXO_REPORT_NULL_ARG(name);                         \
        return ::Vixo::VIXO_FAILED;                         \
    }                                                       \
    static_assert(true, "")

// const kort::RuntimeAttrs* `attrs` of the node, or a null-argument report naming "attrs".
#define VIXO_TAKE_NODE_ATTRS_OR_FAIL(attrs, ctx)                            \
    const kort::RuntimeAttrs* attrs = ::Vixo::NodeAttrs(ctx);               \
    if (attrs == nullptr) {                                                 \
        VIXO_REPORT_NULL_ARG("attrs");                                      \
        return ::Vixo::VIXO_FAILED;                                         \
    }                                                                       \
    static_assert(true, "")

// const kort::Tensor* `tensor` of op input `idx`, or a null-argument report naming `name`.
#define VIXO_TAKE_INPUT_OR_FAIL(tensor, ctx, idx, name)                     \
    const kort::Tensor* tensor = ::Vixo::OpInputTensor((ctx), (idx));       \
    if (tensor == nullptr) {                                                \
        VIXO_REPORT_NULL_ARG(name);                                         \
        return ::Vixo::VIXO_FAILED;                                         \
    }                                                                       \
    static_assert(true, "")

// const void* `data` of the tensor, or a null-argument report naming `name`.
#define VIXO_TAKE_INPUT_DATA_OR_FAIL(data, tensor, name)                    \
    const void* data = ::Vixo::InputHostData(*(tensor));                    \
    if (data == nullptr) {                                                  \
        VIXO_REPORT_NULL_ARG(name);                                         \
        return ::Vixo::VIXO_FAILED;                                         \
    }                                                                       \
    static_assert(true, "")

// The tensor's data must hold `bytes` before any of it is read: an invalid-value report otherwise.
#define VIXO_REQUIRE_INPUT_BYTES(tensor, name, bytes)                                                   \
    do {                                                                                                \
        const size_t vixoHeld = (tensor)->GetTensorData().size;                                         \
        const size_t vixoNeeded = (bytes);                                                              \
        if (vixoHeld < vixoNeeded) {                                                                    \
            VIXO_REPORT_INVALID_VALUE(name, std::to_string(vixoHeld), "Input %s holds %zu bytes, %zu are needed.", \
                                      name, vixoHeld, vixoNeeded);                                      \
            return ::Vixo::VIXO_FAILED;                                                                 \
        }                                                                                               \
    } while (0)

#endif
