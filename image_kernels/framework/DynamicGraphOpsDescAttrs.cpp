/*
 * Turns stored op attributes, and the rank of an input, into plain C++ values. Each attribute
 * getter takes the stored pointer through AttrPointer and then decodes it by type: a fixed-size
 * copy, a C string, or a list record walked with ListRecordCount and ListRecordItem. The caller
 * picks the getter that matches the type the attribute was stored as, since the stored bytes carry
 * no type that is compared here. A getter returns 0 on success and VIXO_FAILED after a report.
 */
#include "framework/DynamicGraphOpsDesc.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "framework/DynamicGraphOpsDescLog.h"
#include "framework/ListAttrRecord.h"
#include "framework/VixoSqeInfo.h"

// Attributes by position in the op's definition, read in the runtime's stored forms, and the rank
// of an input.

namespace Vixo {

// Takes the stored value of attribute `idx` into `stored`, or makes the null-argument report (so the
// record names the calling getter) and fails the getter.
#define VIXO_TAKE_ATTR_OR_FAIL(stored, idx)                   \
    const char* stored##Missing = nullptr;                    \
    const void* stored = AttrPointer((idx), stored##Missing); \
    if (stored == nullptr) {                                  \
        VIXO_REPORT_NULL_ARG(stored##Missing);                \
        return VIXO_FAILED;                                   \
    }                                                         \
    static_assert(true, "")

// `missing` is written only on failure, so callers test the returned pointer and not the name.
const void* DynamicGraphOpsDesc::AttrPointer(uint32_t attrIdx, const char*& missing) const
{
    const kort::ComputeNodeInfo* info = context_->GetComputeNodeInfo();
    const kort::RuntimeAttrs* attrs = info == nullptr ? nullptr : info->GetAttrs();
    // A null node and a node without an attribute table both end here, before the index is used;
    // an index without a value gets the other name below.
    if (attrs == nullptr) {
        missing = "runtimeAttrPtr";
        return nullptr;
    }
    const void* value = attrs->GetPointerByIndex(attrIdx);
    if (value == nullptr) {
        missing = "attrPointer";
    }
    return value;
}

uint32_t DynamicGraphOpsDesc::GetIntAttr(int64_t& value, uint32_t attrIdx)
{
    VIXO_TAKE_ATTR_OR_FAIL(stored, attrIdx);
    // memcpy reads the value without requiring the stored bytes to be aligned for int64_t.
    std::memcpy(&value, stored, sizeof(value));
    return 0;
}

uint32_t DynamicGraphOpsDesc::GetFloatAttr(float& value, uint32_t attrIdx)
{
    VIXO_TAKE_ATTR_OR_FAIL(stored, attrIdx);
    // Takes sizeof(float) bytes, so the attribute must be stored in single precision.
    std::memcpy(&value, stored, sizeof(value));
    return 0;
}

uint32_t DynamicGraphOpsDesc::GetStringAttr(std::string& value, uint32_t attrIdx)
{
    VIXO_TAKE_ATTR_OR_FAIL(stored, attrIdx);
    // Copies up to the first zero byte, so the stored text must be terminated; the result no
    // longer depends on the context's memory.
    value.assign(static_cast<const char*>(stored));
    return 0;
}

uint32_t DynamicGraphOpsDesc::GetBoolAttr(bool& value, uint32_t attrIdx)
{
    VIXO_TAKE_ATTR_OR_FAIL(stored, attrIdx);
    // Any non-zero byte is true; copying the byte itself could make a bool that is neither.
    value = *static_cast<const uint8_t*>(stored) != 0;
    return 0;
}

uint32_t DynamicGraphOpsDesc::GetListIntAttr(std::vector<int64_t>& value, uint32_t attrIdx)
{
    VIXO_TAKE_ATTR_OR_FAIL(stored, attrIdx);
    const uint64_t count = ListRecordCount(stored);
    // An empty list is a failure and not an empty result, so success means at least one value was
    // added.
    if (count == 0) {
        VIXO_REPORT_INVALID_VALUE("Size of attr Pointer", "0", "The size of %u ListInt attr is 0, please check.",
                                  attrIdx);
        return VIXO_FAILED;
    }
    // Items are appended: whatever the caller's vector already holds stays in front of them.
    for (uint64_t i = 0; i < count; ++i) {
        value.push_back(ListRecordItem<int64_t>(stored, i));
    }
    return 0;
}

uint32_t DynamicGraphOpsDesc::GetListListIntAttr(std::vector<std::vector<int64_t>>& value, uint32_t attrIdx)
{
    VIXO_TAKE_ATTR_OR_FAIL(stored, attrIdx);
    const uint64_t count = ListRecordCount(stored);
    if (count == 0) {
        VIXO_REPORT_INVALID_VALUE("vectorVectorLen", "0",
                                  "The %u ListListInt attr's size should not be 0, please Check.", attrIdx);
        return VIXO_FAILED;
    }
    // resize keeps inner lists that are already there and the pairs below are appended to them, so
    // `value` should come in empty.
    value.resize(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
        // An offset of 0 names no inner list: the outer record's own header sits there.
        const uint64_t offset = ListRecordItem<uint64_t>(stored, i);
        if (offset == 0) {
            VIXO_REPORT_NULL_ARG("vectorPointer");
            return VIXO_FAILED;
        }
        // Offsets count bytes from the start of the outer record, and an inner record has the same
        // form, so the same helpers read it.
        const void* inner = static_cast<const uint8_t*>(stored) + offset;
        const uint64_t innerCount = ListRecordCount(inner);
        // Inner lists must be pairs: {{1, 2}, {3, 4}} passes, {{1, 2, 3}} is refused. A failure at
        // a later item leaves the earlier pairs in `value`.
        if (innerCount != 2) {
            VIXO_REPORT_INVALID_VALUE("vectorLen", std::to_string(innerCount),
                                      "The %u attr, %zu vector size %zu should be equal to 2, please Check.", attrIdx,
                                      static_cast<size_t>(i), static_cast<size_t>(innerCount));
            return VIXO_FAILED;
        }
        value[static_cast<size_t>(i)].push_back(ListRecordItem<int64_t>(inner, 0));
        value[static_cast<size_t>(i)].push_back(ListRecordItem<int64_t>(inner, 1));
    }
    return 0;
}

uint32_t DynamicGraphOpsDesc::GetInputShapeDimNum(uint32_t& dimNum, uint32_t inIdx)
{
    const kort::StorageShape* shape = OpTensorShape(true, inIdx);
    if (shape == nullptr) {
        VIXO_REPORT_NULL_ARG("shape");
        return VIXO_FAILED;
    }
    // Written before the test, so a refused rank, 2 for example, is still left in `dimNum`.
    dimNum = static_cast<uint32_t>(shape->GetStorageShape().GetDimNum());
    if (dimNum == 3 || dimNum == 4) {
        return 0;
    }
    VIXO_REPORT_INVALID_VALUE("dimNum", std::to_string(dimNum), "The %u input shape, dimNum: %u should be 3 or 4.\n",
                              inIdx, dimNum);
    return VIXO_FAILED;
}

// The whole text must match, case included: "hwc" is refused, and `format` then keeps its incoming
// value.
uint32_t DynamicGraphOpsDesc::GetOpPicFormatByAttr(ko::Format& format, uint32_t attrIdx) const
{
    VIXO_TAKE_ATTR_OR_FAIL(stored, attrIdx);
    const std::string text(static_cast<const char*>(stored));
    if (text == "HWC") {
        format = ko::FORMAT_NHWC;
        return 0;
    }
    if (text == "CHW") {
        format = ko::FORMAT_NCHW;
        return 0;
    }
    VIXO_REPORT_INVALID_VALUE("picFormat", text, "The %u attr of Op is %s, but should be HWC or CHW, please Check.",
                              attrIdx, text.c_str());
    return VIXO_FAILED;
}

}  // namespace Vixo
