// The family frame from inside: the argument-limit rules, which context slots count as op inputs,
// host data behind an address manager, attribute reads and keyword lookups.

#include <gtest/gtest.h>

#include "geometry/GeometryInputs.h"
#include "geometry/GeometryKernelFrame.h"
#include "geometry/GeometryKeywords.h"
#include "node_builder.h"

namespace vixo_test {
namespace {

using Vixo::ArgsLimitRule;

// One argument buffer size under one rule, with the limit expected for a split or a whole build.
struct RuleRow {
    ArgsLimitRule rule;
    uint32_t argsSize;
    bool split;
    uint32_t limit;
};

class ArgsLimitRules : public ::testing::TestWithParam<RuleRow> {};

TEST_P(ArgsLimitRules, LimitFollowsTheRuleAndNeverExceedsTheBuffer)
{
    const RuleRow& row = GetParam();
    // Both buffers are null because the limit must follow from the buffer size alone; only
    // argsSize differs from row to row.
    VixoSqeInfo info{nullptr, 640, 1, nullptr, row.argsSize};
    EXPECT_EQ(Vixo::GeometryArgsLimit(row.rule, info, row.split), row.limit);
}

std::string RuleRowName(const ::testing::TestParamInfo<RuleRow>& info)
{
    // Indexed by the enum's value, so the order must match ArgsLimitRule, and a new rule needs its
    // name added here before a row uses it.
    static const char* const kRules[] = {"CappedUnlessSplit", "TenthIfSplit", "Tenth", "Fixed"};
    const RuleRow& row = info.param;
    // Gives names like "Tenth_1000000_whole". gtest needs them unique, so two rows may not differ
    // in the limit alone.
    return std::string(kRules[static_cast<int>(row.rule)]) + "_" + std::to_string(row.argsSize) +
           (row.split ? "_split" : "_whole");
}

// Tenths round down: 81929 gives 8192 and 9 gives 0. CAPPED_UNLESS_SPLIT takes a tenth and holds a
// whole build to 8192, so 204800 gives 8192 whole but 20480 split. TENTH_IF_SPLIT takes the tenth
// only when split; a whole build gets the buffer size up to 8192, hence 5000 stays 5000. TENTH has
// no cap, even at the largest uint32_t. FIXED is 20480 whether split or not, or the buffer size if
// that is smaller.
INSTANTIATE_TEST_SUITE_P(
    Rules, ArgsLimitRules,
    ::testing::Values(RuleRow{ArgsLimitRule::CAPPED_UNLESS_SPLIT, 204800, false, 8192},
                      RuleRow{ArgsLimitRule::CAPPED_UNLESS_SPLIT, 204800, true, 20480},
                      RuleRow{ArgsLimitRule::CAPPED_UNLESS_SPLIT, 81920, false, 8192},
                      RuleRow{ArgsLimitRule::CAPPED_UNLESS_SPLIT, 81929, false, 8192},
                      RuleRow{ArgsLimitRule::CAPPED_UNLESS_SPLIT, 9, false, 0},
                      RuleRow{ArgsLimitRule::TENTH_IF_SPLIT, 204800, false, 8192},
                      RuleRow{ArgsLimitRule::TENTH_IF_SPLIT, 50000, true, 5000},
                      RuleRow{ArgsLimitRule::TENTH_IF_SPLIT, 5000, false, 5000},
                      RuleRow{ArgsLimitRule::TENTH, 1000000, false, 100000},
                      RuleRow{ArgsLimitRule::TENTH, 0xFFFFFFFFU, true, 429496729},
                      RuleRow{ArgsLimitRule::FIXED, 204800, false, 20480},
                      RuleRow{ArgsLimitRule::FIXED, 1000000, true, 20480},
                      RuleRow{ArgsLimitRule::FIXED, 10000, false, 10000}),
    RuleRowName);

// Address manager that answers with an address 4 bytes on, so a result that went through it
// differs from the raw pointer. It echoes the operation as its status, so a nonzero operation
// yields a nonzero status even though the address is set.
uint32_t Relocate(const void* addr, uint32_t operation, void** result)
{
    *result = const_cast<char*>(static_cast<const char*>(addr) + 4);
    return operation;
}

// Refuses in both ways a caller can notice: a null address and a nonzero status.
uint32_t Refuse(const void*, uint32_t, void** result)
{
    *result = nullptr;
    return 1;
}

TEST(GeometryInputs, OnlyTheOpsOwnInputsCount)
{
    auto node = NodeBuilder("Crop").Input({{1, 8, 8, 3}}).Output({{1, 8, 8, 3}}).Build();
    kort::KernelContext* ctx = node->TaskContext();
    EXPECT_EQ(Vixo::OpInputTensor(ctx, 0), &node->TensorAt(0));
    // Slot 1 holds input 0's tensor-data record and slot 2 the workspace list: neither is an input.
    ASSERT_NE(ctx->GetInput(1), nullptr);
    // The slot was just shown to be filled, so the null here comes from the op's input count and
    // not from an empty slot.
    EXPECT_EQ(Vixo::OpInputTensor(ctx, 1), nullptr);
    EXPECT_EQ(Vixo::OpInputTensor(ctx, 2), nullptr);
    EXPECT_EQ(Vixo::OpInputTensor(nullptr, 0), nullptr);
    // Index 0 is still within the op's inputs, but its slot is now empty. This comes after the
    // other checks on ctx because it spoils the node.
    node->TaskSlots()[0] = nullptr;
    EXPECT_EQ(Vixo::OpInputTensor(ctx, 0), nullptr);
    // Without compute node info the number of inputs is unknown, so even the filled slot 0 is not
    // handed out.
    auto bare = NodeBuilder("Crop").Input({{1, 8, 8, 3}}).NoComputeNodeInfo().Build();
    EXPECT_EQ(Vixo::OpInputTensor(bare->TaskContext(), 0), nullptr);
}

TEST(GeometryInputs, HostDataGoesThroughTheAddressManager)
{
    char data[16] = {};
    TensorSpec plain;
    plain.dims = {16};
    plain.format = ko::FORMAT_ND;
    plain.address = data;
    // Copies of plain share its data pointer, so the three inputs differ only in their manager.
    TensorSpec managed = plain;
    managed.manager = Relocate;
    TensorSpec refused = plain;
    refused.manager = Refuse;
    auto node = NodeBuilder("Crop").Input(plain).Input(managed).Input(refused).Build();
    EXPECT_EQ(Vixo::InputHostData(node->TensorAt(0)), data);
    EXPECT_EQ(Vixo::InputHostData(node->TensorAt(1)), data + 4);
    EXPECT_EQ(Vixo::InputHostData(node->TensorAt(2)), nullptr);
    // With no manager and no address there is nothing to return, and the result is null rather
    // than an error.
    node->TensorAt(0).tensorData.addr = nullptr;
    EXPECT_EQ(Vixo::InputHostData(node->TensorAt(0)), nullptr);
}

TEST(GeometryInputs, AttributesByIndexAndAbsentOnes)
{
    // The index is the position in this chain: the angle is 0, the flag 1, the text 2, the absent
    // one 3 and the integer 4.
    auto node = NodeBuilder("Rotate").FloatAttr(1.5F).BoolAttr(true).StringAttr("edge").AbsentAttr().IntAttr(-7).Build();
    const kort::RuntimeAttrs* attrs = Vixo::NodeAttrs(node->TaskContext());
    ASSERT_NE(attrs, nullptr);
    float angle = 0.0F;
    bool expand = false;
    int64_t fill = 0;
    EXPECT_TRUE(Vixo::AttrScalar(*attrs, 0, angle));
    EXPECT_EQ(angle, 1.5F);
    EXPECT_TRUE(Vixo::AttrScalar(*attrs, 1, expand));
    EXPECT_TRUE(expand);
    EXPECT_STREQ(Vixo::AttrText(*attrs, 2), "edge");
    EXPECT_EQ(Vixo::AttrText(*attrs, 3), nullptr);
    EXPECT_FALSE(Vixo::AttrScalar(*attrs, 3, angle));
    EXPECT_EQ(angle, 1.5F) << "an absent attribute leaves the value";
    EXPECT_TRUE(Vixo::AttrScalar(*attrs, 4, fill));
    EXPECT_EQ(fill, -7);
    // Index 9 lies past the five attributes and reads like an absent one.
    EXPECT_EQ(Vixo::AttrText(*attrs, 9), nullptr);
    EXPECT_EQ(Vixo::NodeAttrs(NodeBuilder("Rotate").NoAttrs().Build()->TaskContext()), nullptr);
    EXPECT_EQ(Vixo::NodeAttrs(nullptr), nullptr);
}

TEST(GeometryKeywords, WholeCaseSensitiveKeywordsOnly)
{
    // A marker value, set again before each failing lookup, to show that a miss leaves the output
    // argument untouched.
    uint32_t code = 77;
    EXPECT_TRUE(Vixo::FindKeywordCode(Vixo::BilinearNearestCodes(), "nearest", code));
    EXPECT_EQ(code, Vixo::INTERPOLATION_NEAREST);
    EXPECT_TRUE(Vixo::FindKeywordCode(Vixo::BilinearNearestCodes(), "bilinear", code));
    EXPECT_EQ(code, Vixo::INTERPOLATION_BILINEAR);
    // Wrong case, a trailing space, a mere prefix, an empty text and a word that this table lacks:
    // none may match.
    for (const char* other : {"Bilinear", "bilinear ", "near", "", "cubic"}) {
        code = 77;
        EXPECT_FALSE(Vixo::FindKeywordCode(Vixo::BilinearNearestCodes(), other, code)) << other;
        EXPECT_EQ(code, 77U);
    }
}

}  // namespace
}  // namespace vixo_test
