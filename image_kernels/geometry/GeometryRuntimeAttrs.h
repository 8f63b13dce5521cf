#ifndef VIXO_GEOMETRY_GEOMETRY_RUNTIME_ATTRS_H
#define VIXO_GEOMETRY_GEOMETRY_RUNTIME_ATTRS_H

// Values of the node's runtime attributes as the rotation and warp kernels read them, by index and
// without the descriptor's reports: each gives false (or null) when the attribute holds no value.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/VixoLog.h"
#include "framework/VixoSqeInfo.h"
#include "kort/kernel_context.h"

namespace Vixo {

// The zero-terminated text of a string attribute.
const char* AttrText(const kort::RuntimeAttrs& attrs, size_t idx);
bool AttrFloat(const kort::RuntimeAttrs& attrs, size_t idx, float& value);
// A stored byte other than 0 is true.
bool AttrBool(const kort::RuntimeAttrs& attrs, size_t idx, bool& value);
// The element count of an integer-list attribute in `count`, and in `values` its elements when there
// are at most `maxItems` of them (else `values` is left empty).
bool AttrIntList(const kort::RuntimeAttrs& attrs, size_t idx, size_t maxItems, uint64_t& count,
                 std::vector<int64_t>& values);

}  // namespace Vixo

// const char* `text` of string attribute `idx`, or a null-argument report naming `name` and
// 0xFFFFFFFF from the calling kernel.
#define VIXO_TAKE_TEXT_ATTR_OR_FAIL(text, attrs, idx, name) \
    const char* text = ::Vixo::AttrText((attrs), (idx));    \
    if (text == nullptr) {                                  \
        VIXO_REPORT_NULL_ARG(name);                         \
        return ::Vixo::VIXO_FAILED;                         \
    }                                                       \
    static_assert(true, "")

#endif
