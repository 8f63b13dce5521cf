// Task requests of the two JPEG op types: the decoder processor's two descriptors and the crop
// step's third, what each was handed, and the all-in-one launch through the host kernels.

#include <cstring>
#include <string>

#include "jpegd_kernel_fixture.h"
#include "mpi_calls.h"

namespace vixo_test {
namespace {

using jpegmaker::Sampling;

using JpegdTask = JpegdKernelTest;

uint64_t Word64(const Vixo::Sqe& sqe, size_t word)
{
    return static_cast<uint64_t>(sqe.words[word]) | static_cast<uint64_t>(sqe.words[word + 1]) << 32;
}

TEST_F(JpegdTask, BothOpTypesLaunchTheirThreeDescriptorsInOneCall)
{
    for (const char* opType : {kDecodeJpeg, kDecodeAndCropJpeg}) {
        SCOPED_TRACE(opType);
        ClearRecorded();
        auto jn = MakeNode(MakeJpeg(Sampling::k420, 100, 50), opType, 32, 48, {10, 20, 30, 40});
        const RuntimeDriver::RunResult run = driver_.Run(*jn->node);
        ASSERT_EQ(run.taskResults, std::vector<uint32_t>{0});
        const auto many = CallsOf(mpi_standin::CallKind::LaunchMany);
        ASSERT_EQ(many.size(), 1U);
        EXPECT_TRUE(CallsOf(mpi_standin::CallKind::LaunchOne).empty());
        ASSERT_EQ(many[0].sqes.size(), 3U);
        // Slots 0 and 1 from the decoder processor, 2 from the crop step.
        EXPECT_EQ(many[0].sqes[0].words[1], 0U);
        EXPECT_EQ(many[0].sqes[1].words[1], 1U);
        const auto builds = CallsOf(mpi_standin::CallKind::Build);
        ASSERT_EQ(builds.size(), 1U);
        ASSERT_EQ(builds[0].sqes.size(), 1U);
        EXPECT_EQ(std::memcmp(&many[0].sqes[2], &builds[0].sqes[0], sizeof(Vixo::Sqe)), 0);
        const auto jpegd = mpi_standin::JpegdCalls();
        ASSERT_EQ(jpegd.size(), 1U);
        EXPECT_EQ(std::memcmp(&many[0].sqes[0], &jpegd[0].sqes[0], 2 * sizeof(Vixo::Sqe)), 0);
        // The decode writes into workspace block 0, and the crop reads it from there.
        const std::vector<void*> blocks = jn->node->WorkspaceAddrs();
        ASSERT_EQ(blocks.size(), 2U);
        EXPECT_EQ(jpegd[0].picIn.buffer_addr, blocks[0]);
        EXPECT_EQ(builds[0].src.picture_address, blocks[0]);
        const auto crop = mpi_standin::GeometryCallsOf("SetCropParaForSplit");
        ASSERT_EQ(crop.size(), 1U);
        if (std::string(opType) == kDecodeJpeg) {
            // The output's size from the top left; input 1 is never read.
            EXPECT_EQ(crop[0].crop.top_offset, 0U);
            EXPECT_EQ(crop[0].crop.left_offset, 0U);
            EXPECT_EQ(crop[0].crop.crop_width, 48U);
            EXPECT_EQ(crop[0].crop.crop_height, 32U);
        } else {
            // Input 1 is top, left, height, width.
            EXPECT_EQ(crop[0].crop.top_offset, 10U);
            EXPECT_EQ(crop[0].crop.left_offset, 20U);
            EXPECT_EQ(crop[0].crop.crop_width, 40U);
            EXPECT_EQ(crop[0].crop.crop_height, 30U);
        }
    }
}

// What the decoder processor and the crop step are handed, with device addresses of our own.
TEST_F(JpegdTask, RecordsHandedToTheDecoderAndTheCropStep)
{
    const jpegmaker::Bytes jpeg = MakeJpeg(Sampling::k422, 100, 50);
    auto jn = MakeNode(jpeg, kDecodeAndCropJpeg, 32, 48, {2, 4, 30, 40});
    const KernelRun run = RunKernel(*jn->node, kDecodeAndCropJpeg);
    ASSERT_EQ(run.args, 0U);
    ASSERT_EQ(run.cmdlist, 0U);
    EXPECT_EQ(info_.sqeNum, 3U);

    const auto jpegd = mpi_standin::JpegdCalls();
    ASSERT_EQ(jpegd.size(), 1U);
    const mpi_standin::JpegdCall& decode = jpegd[0];
    const size_t offset = 16 + kStreamGap;
    // The stream: the host copy and the device copy, both at the header's offset.
    EXPECT_EQ(decode.stream.host_addr, jn->stream.data() + offset);
    EXPECT_EQ(decode.stream.device_addr, reinterpret_cast<const void*>(kDeviceBase + offset));
    EXPECT_EQ(decode.stream.stream_size, jpeg.size());
    EXPECT_EQ(decode.stream.reserved0 | decode.stream.reserved1 | decode.stream.reserved2, 0U);
    // The picture: the output's size aligned to 64 x 16, format not yet known, no buffer size.
    EXPECT_EQ(decode.picIn.width, 48U);
    EXPECT_EQ(decode.picIn.height, 32U);
    EXPECT_EQ(decode.picIn.width_stride, 64U);
    EXPECT_EQ(decode.picIn.height_stride, 32U);
    EXPECT_EQ(static_cast<uint32_t>(decode.picIn.pixel_format), 10000U);
    EXPECT_EQ(decode.picIn.buffer_addr, reinterpret_cast<void*>(kBlockAddr));
    EXPECT_EQ(decode.picIn.buffer_size, 0U);
    EXPECT_EQ(decode.picIn.reserved0 | decode.picIn.reserved[0] | decode.picIn.reserved[1] | decode.picIn.reserved[2],
              0U);
    EXPECT_EQ(decode.sqe, static_cast<const void*>(area_));
    EXPECT_EQ(decode.args, static_cast<const void*>(args_.data()));
    EXPECT_EQ(decode.argsLimit, 40960U);

    // The crop step: its descriptor in the third slot, its arguments from byte 40960, over the
    // decoded picture (4:2:2 of 100 x 50, laid out in 64 x 16) in block 0.
    const auto builds = CallsOf(mpi_standin::CallKind::Build);
    ASSERT_EQ(builds.size(), 1U);
    EXPECT_EQ(builds[0].argsLimit, 8192U);
    EXPECT_TRUE(builds[0].split);
    const zu_imc_pic_info& src = builds[0].src;
    EXPECT_EQ(src.picture_address, reinterpret_cast<void*>(kBlockAddr));
    EXPECT_EQ(src.picture_width, 100U);
    EXPECT_EQ(src.picture_height, 50U);
    EXPECT_EQ(static_cast<uint32_t>(src.picture_format), 3U);
    EXPECT_EQ(src.picture_width_stride, 128U);
    EXPECT_EQ(src.picture_height_stride, 64U);
    EXPECT_EQ(src.picture_buffer_size, 128U * 64U * 2U);
    EXPECT_EQ(area_[0].words[0], mpi_standin::kDescriptorMagic);
    EXPECT_EQ(area_[1].words[1], 1U);
    EXPECT_EQ(std::memcmp(&area_[2], &builds[0].sqes[0], sizeof(Vixo::Sqe)), 0);
    EXPECT_EQ(Word64(area_[0], 2), kDeviceBase + offset);
    EXPECT_EQ(area_[3].words[0], 0U);
    EXPECT_EQ(std::string(args_.data()).rfind("JpegdProcessor;", 0), 0U);
    EXPECT_EQ(std::string(args_.data() + 40960).rfind("CropResizePaddingPasteExecutor", 0), 0U);
    const auto crop = mpi_standin::GeometryCallsOf("SetCropParaForSplit");
    ASSERT_EQ(crop.size(), 1U);
    EXPECT_EQ(crop[0].crop.dest_pic_info.picture_width, 48U);
    EXPECT_EQ(crop[0].crop.dest_pic_info.picture_height, 32U);
    EXPECT_EQ(crop[0].crop.dest_pic_info.picture_address, reinterpret_cast<void*>(kDeviceBase + kDeviceStep * 2));
    EXPECT_EQ(mpi_standin::GeometryCallsOf("SetBlkDimNum").size(), 1U);
    EXPECT_FALSE(LogsEndingWith("crop region:top_offset:2, left_offset:4, crop_height:30, crop_width:40.").empty());
}

TEST_F(JpegdTask, ASplitCropTakesTheWholeSlice)
{
    mpi_standin::ScriptGeometry("SetCropParaForSplit", true, true);
    auto jn = MakeNode(MakeJpeg(Sampling::k420, 64, 32), kDecodeJpeg, 32, 48);
    const KernelRun run = RunKernel(*jn->node, kDecodeJpeg);
    ASSERT_EQ(run.cmdlist, 0U);
    const auto builds = CallsOf(mpi_standin::CallKind::Build);
    ASSERT_EQ(builds.size(), 1U);
    EXPECT_EQ(builds[0].argsLimit, 20480U);
}

TEST_F(JpegdTask, ArgumentBufferMustSliceIntoTwentyKilobytes)
{
    const struct {
        uint32_t argsSize;
        bool passes;
    } cases[] = {{204800, true}, {204809, true}, {204799, false}, {409600, false}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argsSize);
        ClearRecorded();
        std::memset(area_, 0, sizeof(area_));
        auto jn = MakeNode(MakeJpeg(Sampling::k420, 64, 32), kDecodeJpeg, 32, 48);
        const KernelRun run = RunKernel(*jn->node, kDecodeJpeg, c.argsSize);
        ASSERT_EQ(run.args, 0U);
        if (c.passes) {
            EXPECT_EQ(run.cmdlist, 0U);
            continue;
        }
        const std::string tenth = std::to_string(c.argsSize / 10);
        EXPECT_EQ(run.cmdlist, Vixo::VIXO_FAILED);
        EXPECT_EQ(ReportLines(), std::vector<std::string>{"EN0001 value=" + tenth + " param=singleArgsSize reason="
                                                          "singleArgsSize:" + tenth + " should equals to ARGS_SIZE "
                                                          "20480"});
        EXPECT_TRUE(mpi_standin::JpegdCalls().empty());
        EXPECT_EQ(area_[0].words[0], 0U);
        EXPECT_EQ(info_.sqeNum, 1U);
    }
}

}  // namespace
}  // namespace vixo_test
