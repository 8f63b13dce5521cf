#ifndef VIXO_TESTS_DESCRIPTOR_DESCRIPTOR_FIXTURE_H
#define VIXO_TESTS_DESCRIPTOR_DESCRIPTOR_FIXTURE_H

// What the picture tests of the descriptor share: records cleared before each test, and one tensor
// taken as op input 0 and as op output 0 of a node.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/DynamicGraphOpsDesc.h"
#include "node_builder.h"
#include "records.h"
#include "tensor_forms.h"

namespace vixo_test {

class RecordsCleared : public ::testing::Test {
protected:
    void SetUp() override { ClearRecorded(); }
};

template <typename Row>
class RecordsClearedWithParam : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override { ClearRecorded(); }
};

// The node holds `tensor` as input 0 (address 0x100) and output 0 (address 0x200); for each role
// the records are cleared, a zeroed picture is taken, and `check(input, result, pic)` runs.
template <typename Check>
void ForEachRole(const TensorSpec& tensor, Check check)
{
    auto node = NodeBuilder("PicOp").Input(tensor).Output(tensor).Build();
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), {Addr(0x100), Addr(0x200)});
    for (bool input : {true, false}) {
        SCOPED_TRACE(input ? "input" : "output");
        ClearRecorded();
        zu_imc_pic_info pic{};
        const uint32_t result = input ? desc.GetSrcPicInfo(pic) : desc.GetDstPicInfo(pic);
        check(input, result, pic);
    }
}

// A picture refused while its shape was read: no address taken, the report of `cause` and then
// the descriptor's own.
inline void ExpectRefusedBeforeAddress(uint32_t result, const zu_imc_pic_info& pic, const std::string& cause)
{
    EXPECT_EQ(result, 0xFFFFFFFFU);
    EXPECT_EQ(pic.picture_address, nullptr);
    EXPECT_EQ(ReportLines(), (std::vector<std::string>{cause, "EN9999 GetPicShapeInfo Fail."}));
}

// `input` and `output` as op input 0 and output 0 of a node whose string attribute 0 names the
// layout: the output's picture is taken, the input's refused with the report of `cause` on the task
// road and again on the workspace road (shape only, no address).
inline void ExpectInputRefusedInAttrLayout(const TensorSpec& input, const TensorSpec& output,
                                           const std::string& layout, const std::string& cause)
{
    auto node = NodeBuilder("PicOp").Input(input).Output(output).StringAttr(layout).Build();
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), {Addr(0x100), Addr(0x200)});
    zu_imc_pic_info pic{};
    EXPECT_EQ(desc.GetOpPicInfoByAttr(pic, false, 0), 0U);
    EXPECT_EQ(desc.GetOpPicInfoByAttr(pic, true, 0), 0xFFFFFFFFU);
    EXPECT_EQ(desc.GetOpPicShapeInfoByAttr(pic, true, 0, 0), 0xFFFFFFFFU);
    EXPECT_EQ(ReportLines(), (std::vector<std::string>{cause, "EN9999 GetPicShapeInfo Fail.", cause}));
}

}  // namespace vixo_test

#endif
