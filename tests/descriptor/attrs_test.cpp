/*
 * Checks how DynamicGraphOpsDesc reads attributes and input ranks from a node, both when the value
 * is there and when it has to refuse. Each test builds a node with NodeBuilder, wraps its task
 * context in a descriptor and calls getters by index, where attribute indexes follow the order of
 * the builder calls. A getter returns 0 or 0xFFFFFFFF and hands its value back through a
 * reference, so outputs start with recognisable contents that show whether they were written.
 * Refusals are also compared with the report lines gathered in vixo_test, which the tests share
 * and the fixtures clear before each test.
 */
#include "framework/DynamicGraphOpsDesc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "node_builder.h"
#include "record_match.h"
#include "records.h"

namespace {

using vixo_test::NodeBuilder;
using Rows = std::vector<std::vector<int64_t>>;

class Attrs : public ::testing::Test {
protected:
    void SetUp() override { vixo_test::ClearRecorded(); }
};

TEST_F(Attrs, EveryStoredFormReadsBack)
{
    // The integer lies beyond 32 bits, so a getter that narrowed it would fail here. The calls
    // number the attributes 0 to 8, and the raw one-byte records at 6 and 7 are read back through
    // the bool getter.
    auto node = NodeBuilder("AttrOp")
                    .Input({{1, 4, 4, 3}})
                    .IntAttr(-5000000000LL)
                    .FloatAttr(0.25F)
                    .StringAttr("bilinear")
                    .BoolAttr(true)
                    .ListIntAttr({1, -2, 3})
                    .ListListIntAttr({{1, 2}, {3, 4}})
                    .RawAttr({2})
                    .RawAttr({0})
                    .StringAttr("")
                    .Build();
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext());
    int64_t i = 0;
    float f = 0;
    std::string s = "previous content";
    bool b = false;
    // List getters append instead of replacing: the stored {1, -2, 3} lands behind 7 and 8. The
    // string getter, by contrast, replaces what was there.
    std::vector<int64_t> list{7, 8};
    // Three rows go in and two are stored, so the outer vector is cut to two while each surviving
    // row is appended to: {9} becomes {9, 1, 2}, {8} becomes {8, 3, 4}, and {7} is gone.
    Rows rows{{9}, {8}, {7}};
    EXPECT_EQ(desc.GetIntAttr(i, 0), 0U);
    EXPECT_EQ(desc.GetFloatAttr(f, 1), 0U);
    EXPECT_EQ(desc.GetStringAttr(s, 2), 0U);
    EXPECT_EQ(desc.GetBoolAttr(b, 3), 0U);
    EXPECT_EQ(desc.GetListIntAttr(list, 4), 0U);
    EXPECT_EQ(desc.GetListListIntAttr(rows, 5), 0U);
    EXPECT_EQ(i, -5000000000LL);
    EXPECT_EQ(f, 0.25F);
    EXPECT_EQ(s, "bilinear");
    EXPECT_TRUE(b);
    EXPECT_EQ(list, (std::vector<int64_t>{7, 8, 1, -2, 3}));
    EXPECT_EQ(rows, (Rows{{9, 1, 2}, {8, 3, 4}}));

    // A stored byte other than 0 and 1 is still a plain true.
    bool odd = false;
    EXPECT_EQ(desc.GetBoolAttr(odd, 6), 0U);
    uint8_t byte = 0;
    // The byte is copied out because a bool holding 2 could still pass EXPECT_TRUE. Comparing the
    // raw byte with 1 proves that the stored 2 was normalised.
    std::memcpy(&byte, &odd, 1);
    EXPECT_EQ(byte, 1U);
    // Starts as true so that the false read from attribute 7 must come from the getter.
    bool zero = true;
    EXPECT_EQ(desc.GetBoolAttr(zero, 7), 0U);
    EXPECT_FALSE(zero);
    EXPECT_EQ(desc.GetStringAttr(s, 8), 0U);
    EXPECT_EQ(s, "");
    EXPECT_TRUE(vixo_test::ReportLines().empty());
}

// Calls every getter on attribute `idx` and says whether all refused and left their outputs alone.
void ExpectAllRefused(Vixo::DynamicGraphOpsDesc& desc, uint32_t idx, const std::string& report)
{
    int64_t i = 11;
    float f = 1.5F;
    std::string s = "keep";
    bool b = true;
    std::vector<int64_t> list{1};
    Rows rows{{1, 2}};
    ko::Format format = ko::FORMAT_ND;
    // Drops what earlier calls reported, so this helper can be called several times in one test
    // and still count its own lines.
    vixo_test::ClearRecorded();
    EXPECT_EQ(desc.GetIntAttr(i, idx), 0xFFFFFFFFU);
    EXPECT_EQ(desc.GetFloatAttr(f, idx), 0xFFFFFFFFU);
    EXPECT_EQ(desc.GetStringAttr(s, idx), 0xFFFFFFFFU);
    EXPECT_EQ(desc.GetBoolAttr(b, idx), 0xFFFFFFFFU);
    EXPECT_EQ(desc.GetListIntAttr(list, idx), 0xFFFFFFFFU);
    EXPECT_EQ(desc.GetListListIntAttr(rows, idx), 0xFFFFFFFFU);
    EXPECT_EQ(desc.GetOpPicFormatByAttr(format, idx), 0xFFFFFFFFU);
    // One line for each of the seven calls above. A getter that reported twice, stayed silent or
    // named another parameter would break the match.
    EXPECT_EQ(vixo_test::ReportLines(), std::vector<std::string>(7, report));
    EXPECT_EQ(i, 11);
    EXPECT_EQ(f, 1.5F);
    EXPECT_EQ(s, "keep");
    EXPECT_TRUE(b);
    EXPECT_EQ(list, std::vector<int64_t>{1});
    EXPECT_EQ(rows, (Rows{{1, 2}}));
    EXPECT_EQ(format, ko::FORMAT_ND);
}

TEST_F(Attrs, MissingAttributesOrValuesAreNullArguments)
{
    auto noAttrs = NodeBuilder("AttrOp").Input({{1, 4, 4, 3}}).NoAttrs().Build();
    auto noInfo = NodeBuilder("AttrOp").Input({{1, 4, 4, 3}}).NoComputeNodeInfo().Build();
    // The absent attribute still takes index 0, which puts the integer 3 at index 1.
    auto absent = NodeBuilder("AttrOp").Input({{1, 4, 4, 3}}).AbsentAttr().IntAttr(3).Build();
    Vixo::DynamicGraphOpsDesc noAttrsDesc(noAttrs->TaskContext());
    Vixo::DynamicGraphOpsDesc noInfoDesc(noInfo->TaskContext());
    Vixo::DynamicGraphOpsDesc absentDesc(absent->TaskContext());
    ExpectAllRefused(noAttrsDesc, 0, "EN0003 param=runtimeAttrPtr");
    // A node without compute info is reported just like one without attributes, so callers can't
    // tell the two apart by the parameter name.
    ExpectAllRefused(noInfoDesc, 0, "EN0003 param=runtimeAttrPtr");
    ExpectAllRefused(absentDesc, 0, "EN0003 param=attrPointer");
    // Index 2 is one past the last attribute. It gives the same report as the absent attribute at
    // index 0.
    ExpectAllRefused(absentDesc, 2, "EN0003 param=attrPointer");

    vixo_test::ClearRecorded();
    int64_t i = 0;
    EXPECT_EQ(absentDesc.GetIntAttr(i, 0), 0xFFFFFFFFU);
    auto texts = vixo_test::LogTexts(DLOG_ERROR);
    // Must be an ASSERT, since the lines below index both records. One refusal logs a plain
    // message first and the numbered error second.
    ASSERT_EQ(texts.size(), 2U);
    // The records name the getter that was asked.
    EXPECT_EQ(texts[0], vixo_test::PlainRecord("DynamicGraphOpsDesc", "GetIntAttr", vixo_test::LineIn(texts[0]),
                                               "Argument [attrPointer] must not be null."));
    // A search from the end limited to position 0 is a prefix test. The second record is matched
    // in pieces, which leaves the parts between them, such as line numbers, free to change.
    EXPECT_EQ(texts[1].rfind("[DynamicGraphOpsDesc:", 0), 0U) << texts[1];
    EXPECT_NE(texts[1].find("[GetIntAttr:"), std::string::npos) << texts[1];
    EXPECT_NE(texts[1].find("Error 0xa0078006: param[attrPointer] is nullptr"), std::string::npos) << texts[1];
}

TEST_F(Attrs, EmptyListsAreRefusedAndLeaveTheOutput)
{
    auto node = NodeBuilder("AttrOp").Input({{1, 4, 4, 3}}).ListIntAttr({}).ListListIntAttr({}).Build();
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext());
    // Since list getters append, an empty stored list could pass unnoticed as a success that added
    // nothing. The return value and the report are what tell it apart from one.
    std::vector<int64_t> list{5};
    Rows rows{{5, 6}};
    EXPECT_EQ(desc.GetListIntAttr(list, 0), 0xFFFFFFFFU);
    EXPECT_EQ(desc.GetListListIntAttr(rows, 1), 0xFFFFFFFFU);
    EXPECT_EQ(list, std::vector<int64_t>{5});
    EXPECT_EQ(rows, (Rows{{5, 6}}));
    EXPECT_EQ(vixo_test::ReportLines(),
              (std::vector<std::string>{
                  "EN0001 value=0 param=Size of attr Pointer reason=The size of 0 ListInt attr is 0, please check.",
                  "EN0001 value=0 param=vectorVectorLen reason=The 1 ListListInt attr's size should not be 0, please "
                  "Check."}));
    // The log must carry the same reason as the report, in exactly one error record. Matching by
    // ending leaves the start of the record open.
    EXPECT_EQ(vixo_test::LogsEndingWith("Error 0xa0078003: value [0] for [Size of attr Pointer] is invalid. The size of "
                                        "0 ListInt attr is 0, please check.",
                                        DLOG_ERROR)
                  .size(),
              1U);
}

TEST_F(Attrs, BadInnerListStopsWithTheRowsBeforeItFilled)
{
    std::vector<uint8_t> holed = vixo_test::ListListIntRecord({{1, 2}, {3, 4}, {5, 6}});
    // Byte 64 starts the second 8-byte entry after the first 56 bytes, so the entries of rows 0
    // and 2 stay intact and the failure can be pinned to row 1.
    std::memset(holed.data() + 56 + 8, 0, 8);  // row 1 has no record
    auto node = NodeBuilder("AttrOp")
                    .Input({{1, 4, 4, 3}})
                    .ListListIntAttr({{1, 2}, {3, 4, 5}, {6, 7}})
                    .RawAttr(holed)
                    .Build();
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext());
    // The outer vector is sized to the three stored rows before any is read. Row 0 is filled, row
    // 1 has three values where two are required, and row 2 stays empty although its own length is
    // fine. Callers must therefore not use the output after a refusal.
    Rows longRow;
    EXPECT_EQ(desc.GetListListIntAttr(longRow, 0), 0xFFFFFFFFU);
    EXPECT_EQ(longRow, (Rows{{1, 2}, {}, {}}));
    // The four rows shrink to the three stored ones. Row 0 gains 1 and 2, row 1 stops the read,
    // and row 2 keeps its old {0}.
    Rows missingRow{{0}, {0}, {0}, {0}};
    EXPECT_EQ(desc.GetListListIntAttr(missingRow, 1), 0xFFFFFFFFU);
    EXPECT_EQ(missingRow, (Rows{{0, 1, 2}, {0}, {0}}));
    EXPECT_EQ(vixo_test::ReportLines(),
              (std::vector<std::string>{"EN0001 value=3 param=vectorLen reason=The 0 attr, 1 vector size 3 should be "
                                        "equal to 2, please Check.",
                                        "EN0003 param=vectorPointer"}));
}

class InputRank : public ::testing::Test {
protected:
    void SetUp() override { vixo_test::ClearRecorded(); }
};

// A wrong rank is still written to the output before the refusal, so 2 and 5 come back along with
// the error. An index without a shape leaves the output alone.
TEST_F(InputRank, ThreeOrFourDimensionsOnly)
{
    auto node = NodeBuilder("RankOp")
                    .Input({{4, 4, 3}})
                    .Input({{1, 4, 4, 3}})
                    .Input({{4, 4}})
                    .Input({{1, 1, 4, 4, 3}})
                    .Output({{1, 4, 4, 3}})
                    .Build();
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext());
    uint32_t dimNum = 0;
    EXPECT_EQ(desc.GetInputShapeDimNum(dimNum, 0), 0U);
    EXPECT_EQ(dimNum, 3U);
    EXPECT_EQ(desc.GetInputShapeDimNum(dimNum, 1), 0U);
    EXPECT_EQ(dimNum, 4U);
    EXPECT_EQ(desc.GetInputShapeDimNum(dimNum, 2), 0xFFFFFFFFU);
    EXPECT_EQ(dimNum, 2U);
    EXPECT_EQ(desc.GetInputShapeDimNum(dimNum, 3), 0xFFFFFFFFU);
    EXPECT_EQ(dimNum, 5U);
    // The output still holds 5 from the previous call, so a fresh value is needed to show that the
    // next one writes nothing.
    dimNum = 9;
    EXPECT_EQ(desc.GetInputShapeDimNum(dimNum, 4), 0xFFFFFFFFU);  // the output is no input
    EXPECT_EQ(dimNum, 9U);
    EXPECT_EQ(vixo_test::ReportLines(),
              (std::vector<std::string>{"EN0001 value=2 param=dimNum reason=The 2 input shape, dimNum: 2 should be 3 or 4.\n",
                                        "EN0001 value=5 param=dimNum reason=The 3 input shape, dimNum: 5 should be 3 or 4.\n",
                                        "EN0003 param=shape"}));
}

TEST_F(InputRank, MissingSlotOrNodeIsANullArgument)
{
    auto node = NodeBuilder("RankOp").Input({{1, 4, 4, 3}}).Input({{1, 4, 4, 3}}).Build();
    // Emptied before the descriptor is built, so that input 1 is declared by the node but has
    // nothing behind its slot.
    node->TaskSlots()[1] = nullptr;
    auto bare = NodeBuilder("RankOp").Input({{1, 4, 4, 3}}).NoComputeNodeInfo().Build();
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext());
    Vixo::DynamicGraphOpsDesc bareDesc(bare->TaskContext());
    uint32_t dimNum = 7;
    EXPECT_EQ(desc.GetInputShapeDimNum(dimNum, 1), 0xFFFFFFFFU);
    EXPECT_EQ(bareDesc.GetInputShapeDimNum(dimNum, 0), 0xFFFFFFFFU);
    EXPECT_EQ(dimNum, 7U);
    EXPECT_EQ(vixo_test::ReportLines(), (std::vector<std::string>(2, "EN0003 param=shape")));
}

}  // namespace
