// Workspace request, then task request, as the runtime runs them: each on its own kernel object,
// with the blocks the runtime made from the first request's size.

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>

#include "colour_fixture.h"
#include "framework/GraphVixoAdaptApi.h"

namespace vixo_test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using mpi_standin::CallKind;

using WorkspaceThenTask = ColourTest;

// A 16x16 picture with three one-byte channels takes 16 * 16 * 3 = 768 bytes. The workspace
// request is expected to ask for this size per block, and the refusal texts below print it as 768.
constexpr uint64_t kPictureBytes = 16 * 16 * 3;

// Runs both requests and compares the setting text built into the command list, so each work
// picture is tied to the block it must use: grey to block 0, RGB to block 1. Swapped blocks would
// fail here although both have the same size.
TEST_F(WorkspaceThenTask, SaturationV2UsesBothBlocksAsItsWorkPictures)
{
    auto node = NodeFor("AdjustSaturationV2").Build();
    auto result = driver_.Run(*node);
    ASSERT_EQ(result.workspaceResult, 0U);
    EXPECT_EQ(result.workspaceSizes, (std::vector<uint64_t>{kPictureBytes, kPictureBytes}));
    ASSERT_EQ(result.taskResults, std::vector<uint32_t>{0}) << ::testing::PrintToString(ReportLines());
    // The block addresses are known only once the run has made them, so the expected texts are put
    // together here with %p. The size is asserted first because blocks[0] and blocks[1] are read
    // next.
    auto blocks = node->WorkspaceAddrs();
    ASSERT_EQ(blocks.size(), 2U);
    char grey[128];
    char rgb[128];
    // Both pictures carry the full 768 bytes of their block. The strides tell them apart: 16 for
    // grey, one byte per pixel, and 48 for RGB, 16 pixels of three bytes.
    std::snprintf(grey, sizeof(grey), "grey={addr=%p size=768 w=16 h=16 ws=16 hs=16 fmt=0}", blocks[0]);
    std::snprintf(rgb, sizeof(rgb), "rgb={addr=%p size=768 w=16 h=16 ws=48 hs=16 fmt=12}", blocks[1]);
    ASSERT_EQ(BuiltSettings().size(), 1U);
    EXPECT_THAT(BuiltSettings()[0], HasSubstr(grey));
    EXPECT_THAT(BuiltSettings()[0], HasSubstr(rgb));
}

// The workspace request succeeds, since it sizes the blocks from the input alone. The mismatch can
// only be seen by the task request, which has to refuse before anything is built.
TEST_F(WorkspaceThenTask, SaturationV2RefusesWorkPicturesLargerThanTheBlocks)
{
    // The output is larger than the input that sized the blocks: the device would write past them.
    NodeBuilder builder("AdjustSaturationV2");
    // Height 32 instead of 16 doubles the picture: 32 * 16 * 3 = 1536 bytes against blocks of 768.
    TensorSpec big = PictureSpec();
    big.dims = {1, 32, 16, 3};
    builder.Input(PictureSpec()).Input(HostSpec(scalar_, 1)).Output(big).StringAttr("HWC");
    auto node = builder.Build();
    auto result = driver_.Run(*node);
    EXPECT_EQ(result.workspaceSizes, (std::vector<uint64_t>{kPictureBytes, kPictureBytes}));
    ASSERT_EQ(result.taskResults.size(), 1U);
    EXPECT_NE(result.taskResults[0], 0U);
    // The report is searched for among all of them, so reports added by outer callers do not
    // disturb the check.
    EXPECT_THAT(ReportLines(), Contains("EN0001 value=1536 param=Work pic buffer size reason=The grey work picture "
                                        "needs 1536 bytes, workspace block 0 holds 768."));
    EXPECT_TRUE(CallsOf(CallKind::Build).empty());
}

// Blocks as the runtime made them, of other sizes than it was asked for: each work picture of 768
// bytes is held against the block it goes into, one of exactly its size is enough.
TEST_F(WorkspaceThenTask, WorkPicturesAreHeldAgainstTheBlocksTheRuntimeMade)
{
    // One task request with forced block sizes. `blocks` replaces the blocks made during
    // preparation, and `refusal` is the complete first report, compared word for word.
    struct Row {
        const char* name;
        const char* opType;
        std::vector<uint64_t> blocks;
        const char* refusal;  // null: the task runs
    };
    // The 767 and 768 rows fix the boundary: a block is refused when it holds fewer bytes than
    // needed, and an equal size passes. With {768, 767} the grey picture fits, so the refusal has
    // to come from the RGB picture and name block 1.
    const Row rows[] = {
        {"grey scale, 16-byte blocks", "RgbToGrayscale", {16, 16},
         "EN0001 value=768 param=Work pic buffer size reason=The work picture needs 768 bytes, workspace block 0 "
         "holds 16."},
        {"grey scale, one byte short", "RgbToGrayscale", {767, 767},
         "EN0001 value=768 param=Work pic buffer size reason=The work picture needs 768 bytes, workspace block 0 "
         "holds 767."},
        {"grey scale, exact", "RgbToGrayscale", {768, 768}, nullptr},
        {"saturation, 16-byte blocks", "AdjustSaturationV2", {16, 16},
         "EN0001 value=768 param=Work pic buffer size reason=The grey work picture needs 768 bytes, workspace block 0 "
         "holds 16."},
        {"saturation, block 1 one byte short", "AdjustSaturationV2", {768, 767},
         "EN0001 value=768 param=Work pic buffer size reason=The RGB work picture needs 768 bytes, workspace block 1 "
         "holds 767."},
        {"saturation, exact", "AdjustSaturationV2", {768, 768}, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clearing per row keeps reports[0] and the call counts below from picking up what an
        // earlier row recorded.
        ClearRecorded();
        auto node = NodeFor(row.opType).Build();
        // Order matters: the blocks are replaced after Prepare and before GenerateTask, so the
        // task request meets the row's sizes and not the ones that were asked for.
        ASSERT_TRUE(driver_.Prepare(*node));
        node->SetWorkspaceBlocks(row.blocks);
        const uint32_t result = driver_.GenerateTask(*node);
        // A row that fits must reach the launch exactly once; `continue` then skips the refusal
        // checks, which would dereference no valid text for it.
        if (row.refusal == nullptr) {
            EXPECT_EQ(result, 0U) << ::testing::PrintToString(ReportLines());
            EXPECT_EQ(CallsOf(CallKind::LaunchOne).size(), 1U);
            continue;
        }
        EXPECT_NE(result, 0U);
        const std::vector<std::string> reports = ReportLines();
        // Fatal on purpose, as reports[0] is read straight after it.
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports[0], row.refusal);
        // Skips the seven characters of "reason=" and keeps the sentence behind it, for example
        // "The work picture needs 768 bytes, workspace block 0 holds 16." The error log must end
        // with the same sentence, so report and log cannot drift apart.
        const std::string reason = reports[0].substr(reports[0].find("reason=") + 7);
        EXPECT_FALSE(LogsEndingWith(reason, DLOG_ERROR).empty()) << "no error record";
        // A refused work picture stops the request before the command list is built and before any
        // launch.
        EXPECT_TRUE(CallsOf(CallKind::Build).empty());
        EXPECT_TRUE(CallsOf(CallKind::LaunchOne).empty());
    }
}

// A caller of the task request form that hands over no block sizes gets the work pictures refused:
// the device would write into blocks whose size nobody checked.
TEST_F(WorkspaceThenTask, WorkPicturesWithoutBlockSizesAreRefused)
{
    for (const char* opType : {"RgbToGrayscale", "AdjustSaturationV2"}) {
        SCOPED_TRACE(opType);
        ClearRecorded();
        auto node = NodeFor(opType).Build();
        ASSERT_TRUE(driver_.Prepare(*node));
        // The entry point takes one flat address list: the tensors of the node first, its
        // workspace blocks after them. Both blocks are present, so the refusal below is caused by
        // their missing sizes and not by missing addresses.
        std::vector<void*> addrs;
        for (size_t i = 0; i < node->IoNum(); ++i) {
            addrs.push_back(node->TensorAddress(i));
        }
        for (void* block : node->WorkspaceAddrs()) {
            addrs.push_back(block);
        }
        ASSERT_EQ(addrs.size(), node->IoNum() + 2);
        info_ = VixoSqeInfo{area_, sizeof(area_), 1, args_.data(), static_cast<uint32_t>(args_.size())};
        // Calls the adapter directly instead of going through the driver's GenerateTask, because
        // this three-argument form has no place for block sizes. The count handed over is
        // therefore 0, which the report prints as its value.
        EXPECT_EQ(Vixo::BuildVixoCmdlistV2(node->TaskContext(), addrs, info_), Vixo::VIXO_FAILED);
        const std::vector<std::string> reports = ReportLines();
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports[0], "EN0001 value=0 param=workspaceSizes_.size() reason=Can't obtain the size of workspace "
                              "block 0: 0 block sizes were handed over.");
        EXPECT_TRUE(CallsOf(CallKind::Build).empty());
    }
}

// No workspace request is made here; the task request alone has to notice that there is no block
// to put the grey picture in.
TEST_F(WorkspaceThenTask, SaturationV2WithoutBlocksFailsOnTheFirstBlock)
{
    auto node = NodeFor("AdjustSaturationV2").Build();
    ASSERT_EQ(driver_.CreateTaskOutputs(*node), 0U);
    // The empty list comes after the task outputs exist and right before the request, so the
    // missing blocks are the only thing wrong with the node.
    node->SetWorkspaceBlocks({});
    EXPECT_NE(driver_.GenerateTask(*node), 0U);
    auto reports = ReportLines();
    ASSERT_GE(reports.size(), 1U);
    // Two levels report the same failure: the lookup of the first block and the step that wanted
    // it for the grey picture. Only their presence is checked, not their order.
    EXPECT_THAT(reports, Contains("EN9999 Get firstWorkSpaceMem failed."));
    EXPECT_THAT(reports, Contains("EN9999 Get SingleChnGrayPicInfo fail."));
}

// Three channels ask for one block of the source's size and hand block 0 over; one channel on the
// same node type then asks for none and gets a one-channel destination. A kernel object kept from
// the earlier requests would show here as a stale count or workspace.
TEST_F(WorkspaceThenTask, GrayscaleThreeChannelsThenOne)
{
    auto three = NodeFor("RgbToGrayscale").Build();
    auto result = driver_.Run(*three);
    ASSERT_EQ(result.workspaceResult, 0U);
    // Two sizes of 768 bytes come back for three channels, while the setting compared below
    // carries the address of block 0 alone.
    EXPECT_EQ(result.workspaceSizes, (std::vector<uint64_t>{kPictureBytes, kPictureBytes}));
    ASSERT_EQ(result.taskResults, std::vector<uint32_t>{0}) << ::testing::PrintToString(ReportLines());
    char setting[96];
    std::snprintf(setting, sizeof(setting), "SetRgbToGrayscaleParams=channels=3 workspace=%p", three->WorkspaceAddrs()[0]);
    EXPECT_EQ(BuiltSettings(), std::vector<std::string>{setting});
    auto builds = CallsOf(CallKind::Build);
    ASSERT_EQ(builds.size(), 1U);
    // With three channels the destination stays RGB, so its stride is 16 * 3 = 48 bytes.
    EXPECT_EQ(builds[0].dst.picture_format, PIXEL_FORMAT_RGB_888);
    EXPECT_EQ(builds[0].dst.picture_width_stride, 48U);

    // Without this the second run would be compared against the first run's settings and builds as
    // well, and the counts of one would fail.
    ClearRecorded();
    NodeBuilder oneBuilder("RgbToGrayscale");
    oneBuilder.Input(PictureSpec()).Output(PictureSpec()).StringAttr("HWC").IntAttr(1);
    auto one = oneBuilder.Build();
    result = driver_.Run(*one);
    ASSERT_EQ(result.workspaceResult, 0U);
    // No size at all is expected, not a size of zero, and the task request must still succeed with
    // a null workspace in its setting.
    EXPECT_TRUE(result.workspaceSizes.empty());
    ASSERT_EQ(result.taskResults, std::vector<uint32_t>{0}) << ::testing::PrintToString(ReportLines());
    EXPECT_EQ(BuiltSettings(), std::vector<std::string>{"SetRgbToGrayscaleParams=channels=1 workspace=0x0"});
    builds = CallsOf(CallKind::Build);
    ASSERT_EQ(builds.size(), 1U);
    // One byte per pixel gives a stride of 16 and a buffer of 16 * 16 = 256 bytes, although the
    // output tensor itself has three channels and could hold 768.
    EXPECT_EQ(builds[0].dst.picture_format, PIXEL_FORMAT_YUV_400);
    EXPECT_EQ(builds[0].dst.picture_width_stride, 16U);
    EXPECT_EQ(builds[0].dst.picture_buffer_size, 256U);
}

// The destination is described as RGB and made single-channel for one channel: the output's
// tensor must hold the picture the device finally writes, a one-channel tensor included.
TEST_F(WorkspaceThenTask, GrayscaleOutputTensorMustHoldTheFinalPicture)
{
    // `channels` is the node's channel attribute and decides the picture written; `outputChannels`
    // is the last dimension of the output tensor and decides how much room there is. They vary
    // independently.
    struct Row {
        int64_t channels;
        int64_t outputChannels;
        ko::DataType type;
        const char* refusal;  // null: the task runs
    };
    // Three channels into a one-channel tensor need 768 bytes where 256 are held. The last row
    // needs 256, not 768, against 0: this shows the check runs on the destination after it was
    // made single-channel.
    const Row rows[] = {
        {1, 1, ko::DT_UINT8, nullptr},
        {1, 1, ko::DT_FLOAT, nullptr},
        {3, 3, ko::DT_UINT8, nullptr},
        {3, 1, ko::DT_UINT8,
         "EN0001 value=768 param=output0Tensor reason=The 16x16 picture of 768 bytes does not fit the 256 bytes of "
         "output 0's tensor."},
        {1, 0, ko::DT_UINT8,
         "EN0001 value=256 param=output0Tensor reason=The 16x16 picture of 256 bytes does not fit the 0 bytes of "
         "output 0's tensor."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.channels) + " channels into " + std::to_string(row.outputChannels));
        ClearRecorded();
        TensorSpec out = PictureSpec(ko::FORMAT_NHWC, row.type);
        out.dims = {1, 16, 16, row.outputChannels};
        NodeBuilder builder("RgbToGrayscale");
        builder.Input(PictureSpec()).Output(out).StringAttr("HWC").IntAttr(row.channels);
        auto node = builder.Build();
        auto result = driver_.Run(*node);
        ASSERT_EQ(result.taskResults.size(), 1U);
        if (row.refusal == nullptr) {
            EXPECT_EQ(result.taskResults[0], 0U) << ::testing::PrintToString(ReportLines());
            continue;
        }
        EXPECT_NE(result.taskResults[0], 0U);
        auto reports = ReportLines();
        // Both the cause and the report wrapped around it are indexed next, in that order, so at
        // least two must exist.
        ASSERT_GE(reports.size(), 2U);
        EXPECT_EQ(reports[0], row.refusal);
        EXPECT_EQ(reports[1], "EN9999 build src or dst pic info failed.");
        EXPECT_TRUE(CallsOf(CallKind::Build).empty());
    }
}

// Counts on either side of 1, and the 2 between the allowed values, must be refused by each
// request on its own; neither may rely on the other having checked.
TEST_F(WorkspaceThenTask, GrayscaleChannelCountOutsideOneAndThreeFailsBothRequests)
{
    for (int64_t count : {2, 0, -1}) {
        SCOPED_TRACE(count);
        ClearRecorded();
        NodeBuilder builder("RgbToGrayscale");
        builder.Input(PictureSpec()).Output(PictureSpec()).StringAttr("HWC").IntAttr(count);
        auto node = builder.Build();
        // The requests are driven one by one so that the task request runs even though the
        // workspace request has just failed.
        ASSERT_EQ(driver_.CreateWorkspaceOutputs(*node), 0U);
        EXPECT_NE(driver_.CalcWorkspace(*node), 0U);
        ASSERT_EQ(driver_.CreateTaskOutputs(*node), 0U);
        EXPECT_NE(driver_.GenerateTask(*node), 0U);
        const std::string report = "EN0001 value=" + std::to_string(count) +
                                   " param=outputChannelNum reason=outputChannelNum should be 1 or 3, not supported "
                                   "output channels num [" +
                                   std::to_string(count) + "].";
        // Nothing is cleared between the two requests, so each report is expected twice, once from
        // each.
        auto reports = ReportLines();
        EXPECT_EQ(std::count(reports.begin(), reports.end(), report), 2);
        EXPECT_EQ(std::count(reports.begin(), reports.end(), "EN9999 get output_channels attr failed."), 2);
    }
}

// Only the layout attribute is set, so reading the channel count finds a null pointer. The first
// three reports go from that cause outwards; later ones are allowed but not compared.
TEST_F(WorkspaceThenTask, GrayscaleWithoutTheChannelAttributeFailsBothRequests)
{
    NodeBuilder builder("RgbToGrayscale");
    builder.Input(PictureSpec()).Output(PictureSpec()).StringAttr("HWC");
    auto node = builder.Build();
    auto result = driver_.Run(*node);
    EXPECT_NE(result.workspaceResult, 0U);
    auto reports = ReportLines();
    ASSERT_GE(reports.size(), 3U);
    EXPECT_EQ(std::vector<std::string>(reports.begin(), reports.begin() + 3),
              (std::vector<std::string>{"EN0003 param=attrPointer", "EN9999 Get RgbToGrayscale outputChannel attr failed.",
                                        "EN9999 get output_channels attr failed."}));
}

TEST_F(WorkspaceThenTask, GrayscaleThreeChannelsRefusesASourceLargerThanItsBlock)
{
    // The block is sized from input 0 read with the layout of attribute 0, the task's source from
    // the tensor's own NCHW layout: here the source declares more than the block holds.
    NodeBuilder builder("RgbToGrayscale");
    builder.Input(PictureSpec(ko::FORMAT_NCHW)).Output(PictureSpec(ko::FORMAT_NCHW)).StringAttr("HWC").IntAttr(3);
    auto node = builder.Build();
    auto result = driver_.Run(*node);
    // The workspace request has no way to see the conflict and succeeds with a block that is too
    // small. Just "less than 768" is checked, as the exact size is not the point.
    ASSERT_EQ(result.workspaceResult, 0U);
    ASSERT_EQ(result.workspaceSizes.size(), 2U);
    EXPECT_LT(result.workspaceSizes[0], kPictureBytes);
    ASSERT_EQ(result.taskResults.size(), 1U);
    EXPECT_NE(result.taskResults[0], 0U);
    EXPECT_THAT(ReportLines(), Contains(HasSubstr("param=Work pic buffer size")));
    EXPECT_TRUE(CallsOf(CallKind::Build).empty());
}

}  // namespace
}  // namespace vixo_test
