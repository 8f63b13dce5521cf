/*
 * Checks how DynamicGraphOpsDesc fills an array of pictures for batch operators.
 * GetBatchDstPicInfo takes its count from the first dimension of input 1, the crop boxes, and
 * fills each region from the output of the same index; GetBatchSrcPicInfo takes its count from the
 * first dimension of input 0 and fills each picture from the input of the same index. The fixture
 * floods both arrays with a byte pattern before each test, so the tests can see which entries were
 * written before a refusal. Widths and addresses differ from slot to slot, which exposes a picture
 * taken from the wrong one.
 */
#include "framework/DynamicGraphOpsDesc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "node_builder.h"
#include "records.h"
#include "tensor_forms.h"

namespace {

using vixo_test::Addr;
using vixo_test::NodeBuilder;

// Four bytes of 0xEE, the value a 32-bit field keeps from the fill in SetUp whatever the byte
// order.
constexpr uint32_t kUntouched = 0xEEEEEEEEU;

class Batch : public ::testing::Test {
protected:
    void SetUp() override
    {
        vixo_test::ClearRecorded();
        std::memset(regions_, 0xEE, sizeof(regions_));
        std::memset(pics_, 0xEE, sizeof(pics_));
    }

    // Source picture, crop boxes with `boxes` rows, and `outputs` destinations of growing width.
    std::unique_ptr<vixo_test::Node> CropNode(int64_t boxes, size_t outputs)
    {
        // The box count and the number of outputs are separate so that a test can make them
        // disagree. Output i is 4 high and 6 + i wide, so its width identifies it.
        NodeBuilder builder("CropAndResize");
        builder.Input({{1, 64, 64, 3}}).Input({{boxes, 4}, ko::FORMAT_ND, ko::DT_FLOAT});
        for (size_t i = 0; i < outputs; ++i) {
            builder.Output({{1, 4, static_cast<int64_t>(6 + i), 3}});
        }
        return builder.Build();
    }
    // Addresses run over the inputs first and the outputs after them. With two inputs, output 0 is
    // the third entry and gets 0x3000.
    static std::vector<void*> Addrs(size_t count)
    {
        std::vector<void*> addrs;
        for (size_t i = 0; i < count; ++i) {
            addrs.push_back(Addr(0x1000 * (i + 1)));
        }
        return addrs;
    }

    zu_imc_crop_resize_paste_region regions_[Vixo::MAX_BATCH_PIC_NUM];
    zu_imc_pic_info pics_[Vixo::MAX_BATCH_PIC_NUM];
};

TEST_F(Batch, FullArrayOfCropRegionsGetsTheOutputPictures)
{
    // 256 is the largest batch that is accepted; the next test shows 257 refused.
    auto node = CropNode(256, 256);
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), Addrs(2 + 256));
    uint32_t num = 0;
    ASSERT_EQ(desc.GetBatchDstPicInfo(regions_, num), 0U);
    EXPECT_EQ(num, 256U);
    for (uint32_t i = 0; i < num; ++i) {
        EXPECT_EQ(regions_[i].dest_pic_info.picture_width, 6 + i);
        // Three bytes for each pixel over 4 rows: 72 bytes for the first output, 3132 for the
        // last, which is 261 wide.
        EXPECT_EQ(regions_[i].dest_pic_info.picture_buffer_size, 3 * (6 + i) * 4);
        EXPECT_EQ(regions_[i].dest_pic_info.picture_address, Addr(0x1000 * (i + 3)));
        // The call sets the destination picture and leaves these crop and resize fields to its
        // caller, so it must not clear the region.
        EXPECT_EQ(regions_[i].left_offset, kUntouched);
        EXPECT_EQ(regions_[i].resize_width, kUntouched);
    }
    EXPECT_TRUE(vixo_test::ReportLines().empty());
}

TEST_F(Batch, TooManyBoxesAreRefusedBeforeAnyRegion)
{
    auto node = CropNode(257, 257);
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), Addrs(2 + 257));
    uint32_t num = 0;
    EXPECT_EQ(desc.GetBatchDstPicInfo(regions_, num), 0xFFFFFFFFU);
    // The count is written even though the call fails, so callers must check the result before
    // looping over the array with it.
    EXPECT_EQ(num, 257U);
    EXPECT_EQ(regions_[0].dest_pic_info.picture_width, kUntouched);
    EXPECT_EQ(vixo_test::ReportLines(),
              (std::vector<std::string>{
                  "EN0001 value=257 param=Crop box num reason=Crop box num: 257 cannot greater than 256, please Check. \n"}));
}

TEST_F(Batch, NoBoxesWriteNothing)
{
    // Zero boxes is a success, not an error: the count drops from 9 to 0 and the one existing
    // output isn't turned into a region.
    auto node = CropNode(0, 1);
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), Addrs(3));
    uint32_t num = 9;
    EXPECT_EQ(desc.GetBatchDstPicInfo(regions_, num), 0U);
    EXPECT_EQ(num, 0U);
    EXPECT_EQ(regions_[0].dest_pic_info.picture_width, kUntouched);
}

TEST_F(Batch, MoreBoxesThanOutputsStopsAtTheFirstMissingOutput)
{
    // Box 1 has no output behind it. Region 0 is already filled when the call fails, and the count
    // says 2, so neither shows how far the call got; the last report line does, by naming index 1.
    auto node = CropNode(2, 1);
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), Addrs(3));
    uint32_t num = 0;
    EXPECT_EQ(desc.GetBatchDstPicInfo(regions_, num), 0xFFFFFFFFU);
    EXPECT_EQ(num, 2U);
    EXPECT_EQ(regions_[0].dest_pic_info.picture_width, 6U);
    EXPECT_EQ(regions_[1].dest_pic_info.picture_width, kUntouched);
    EXPECT_EQ(vixo_test::ReportLines(),
              (std::vector<std::string>{"EN0003 param=shape", "EN9999 GetPicShapeInfo Fail.",
                                        "EN9999 Get Batch Dst Pic Info error picIdx: 1"}));
}

TEST_F(Batch, CountThatIsNoBatchSizeIsRefusedWithTheCountLeftAlone)
{
    struct Case {
        std::vector<int64_t> boxDims;
        std::string report;
    };
    // Each count would mislead if it were simply cut to 32 bits: 4294967297 would become 1 and -1
    // would become 4294967295. The third shape has no first dimension at all. Unlike a count of
    // 257, these are refused before the count is written.
    const std::vector<Case> cases = {
        {{4294967297LL, 4},
         "EN0001 value=4294967297 param=batchNum reason=The first dimension of the 1 input is 4294967297, should be "
         "in [0, 4294967295].\n"},
        {{-1, 4}, "EN0001 value=-1 param=batchNum reason=The first dimension of the 1 input is -1, should be in [0, "
                  "4294967295].\n"},
        {{}, "EN0001 value=0 param=dimNum reason=The 1 input shape has no dimension to take the batch size from.\n"},
    };
    for (const Case& c : cases) {
        // SetUp runs once for the whole test, so each case has to clear the reports of the one
        // before.
        vixo_test::ClearRecorded();
        auto node = NodeBuilder("CropAndResize").Input({{1, 64, 64, 3}}).Input({c.boxDims}).Output({{1, 4, 6, 3}}).Build();
        Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), Addrs(3));
        uint32_t num = 5;
        EXPECT_EQ(desc.GetBatchDstPicInfo(regions_, num), 0xFFFFFFFFU);
        EXPECT_EQ(num, 5U);
        EXPECT_EQ(vixo_test::ReportLines(), std::vector<std::string>{c.report});
    }
}

TEST_F(Batch, MissingBoxInputIsANullArgument)
{
    // With a single input there is no box input to count from. The second call below asks for
    // source pictures on a node without compute info and fails on input 0 instead; the count keeps
    // its 5 through both.
    auto node = NodeBuilder("CropAndResize").Input({{1, 64, 64, 3}}).Output({{1, 4, 6, 3}}).Build();
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), Addrs(2));
    uint32_t num = 5;
    EXPECT_EQ(desc.GetBatchDstPicInfo(regions_, num), 0xFFFFFFFFU);
    auto bare = NodeBuilder("Batch").NoComputeNodeInfo().Build();
    Vixo::DynamicGraphOpsDesc bareDesc(bare->TaskContext());
    EXPECT_EQ(bareDesc.GetBatchSrcPicInfo(pics_, num), 0xFFFFFFFFU);
    EXPECT_EQ(num, 5U);
    EXPECT_EQ(vixo_test::ReportLines(),
              (std::vector<std::string>{"EN0003 param=input1Shape", "EN0003 param=input0Shape"}));
}

TEST_F(Batch, SourcePicturesComeFromTheInputsInOrder)
{
    // The 3 in input 0 counts the inputs to read, one picture from each. It doesn't mean three
    // pictures inside input 0.
    auto node = NodeBuilder("Batch")
                    .Input({{3, 4, 6, 3}})
                    .Input({{1, 4, 7, 3}})
                    .Input({{1, 4, 8, 3}})
                    .Output({{1, 4, 6, 3}})
                    .Build();
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), Addrs(4));
    uint32_t num = 0;
    ASSERT_EQ(desc.GetBatchSrcPicInfo(pics_, num), 0U);
    ASSERT_EQ(num, 3U);
    for (uint32_t i = 0; i < num; ++i) {
        EXPECT_EQ(pics_[i].picture_width, 6 + i);
        EXPECT_EQ(pics_[i].picture_address, Addr(0x1000 * (i + 1)));
    }
    // The entry just past the batch must stay as it was.
    EXPECT_EQ(pics_[3].picture_width, kUntouched);
}

TEST_F(Batch, SourceBatchBeyondTheInputsOrTheArrayIsRefusedBeforeAnyPicture)
{
    struct Case {
        int64_t first;
        std::string report;
    };
    // 3 exceeds the two inputs. 257 exceeds them too, yet the report names the array limit, so
    // that check comes first.
    const std::vector<Case> cases = {
        {3, "EN0001 value=3 param=Src pic num reason=Src pic num: 3 is more than the input num 2 of Op, please Check. \n"},
        {257, "EN0001 value=257 param=Src pic num reason=Src pic num: 257 cannot greater than 256, please Check. \n"},
    };
    for (const Case& c : cases) {
        vixo_test::ClearRecorded();
        auto node = NodeBuilder("Batch").Input({{c.first, 4, 6, 3}}).Input({{1, 4, 7, 3}}).Build();
        Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), Addrs(2));
        uint32_t num = 0;
        EXPECT_EQ(desc.GetBatchSrcPicInfo(pics_, num), 0xFFFFFFFFU);
        EXPECT_EQ(num, static_cast<uint32_t>(c.first));
        EXPECT_EQ(pics_[0].picture_width, kUntouched);
        EXPECT_EQ(vixo_test::ReportLines(), std::vector<std::string>{c.report});
    }
}

TEST_F(Batch, FailingSourcePictureNamesItsIndex)
{
    // Input 1 is ND with 4 in second place and 9 in last, neither of them a 1 or 3 that could be
    // read as channels. Input 0 is sound, so the failure has to come at index 1.
    auto node = NodeBuilder("Batch").Input({{2, 4, 6, 3}}).Input({{1, 4, 7, 9}, ko::FORMAT_ND}).Build();
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), Addrs(2));
    uint32_t num = 0;
    EXPECT_EQ(desc.GetBatchSrcPicInfo(pics_, num), 0xFFFFFFFFU);
    EXPECT_EQ(pics_[0].picture_width, 6U);
    auto reports = vixo_test::ReportLines();
    // Taking the last element of an empty vector is undefined, so the test must stop here if
    // nothing was reported.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), "EN9999 Get Batch Src Pic Info error picIdx: 1");
}

}  // namespace
