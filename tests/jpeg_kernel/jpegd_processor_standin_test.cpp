// The media stand-in's JPEG decoder processor, which the kernel tests lean on: the decoded picture
// it reads from the stream's frame header, its refusals, and its scripted answers.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "JpegMaker.h"
#include "mpi_standin/jpegd_control.h"
#include "mpi_standin/mpi_control.h"
#include "qvl_vixo_mpi/vixo_runtime.h"

namespace vixo_test {
namespace {

using jpegmaker::Sampling;

// Calls the decoder processor directly, without a kernel. Build leaves the answer in pic_ and
// area_ for the test to inspect, and Reset on both sides keeps scripts and recorded calls from
// passing between tests.
class JpegdProcessorStandIn : public ::testing::Test {
protected:
    void SetUp() override { mpi_standin::Reset(); }
    void TearDown() override { mpi_standin::Reset(); }

    // Starts from fresh structures on each call, so one test can build several streams in a row.
    // stream_ keeps only the address of the caller's bytes, which may be gone after the call when
    // a temporary was passed. argsLimit should not exceed the 40960 bytes of args_.
    uint32_t Build(const jpegmaker::Bytes& jpeg, uint32_t argsLimit = 40960)
    {
        stream_ = zu_img_stream_enhance{};
        stream_.host_addr = jpeg.data();
        stream_.stream_size = jpeg.size();
        pic_ = zu_vdec_pic_info{};
        // Gives pixel_format a known starting value, so a test can tell that a refusal left it
        // alone.
        pic_.pixel_format = PIXEL_FORMAT_UNKNOWN;
        // Zeroed slots let the tests recognise descriptors that were not written.
        std::memset(area_, 0, sizeof(area_));
        return Vixo::Jpegd::JpegdProcessor::Instance()->CreateTlvListForOpKernel(
            &stream_, &pic_, reinterpret_cast<uint32_t*>(area_), args_.data(), argsLimit);
    }

    zu_img_stream_enhance stream_{};
    zu_vdec_pic_info pic_{};
    Vixo::Sqe area_[3] = {};
    std::vector<char> args_ = std::vector<char>(40960);
};

// The 4:4:4 picture is the progressive one; the other samplings get a baseline header, which the
// marker search in RefusesWhatItCannotDecode relies on.
jpegmaker::Bytes Jpeg(Sampling sampling, int width, int height)
{
    jpegmaker::JpegOptions opts;
    opts.sampling = sampling;
    opts.width = width;
    opts.height = height;
    opts.progressive = sampling == Sampling::k444;  // a progressive frame header is read too
    return jpegmaker::MakeJpeg(opts);
}

TEST_F(JpegdProcessorStandIn, AnswersWithTheFrameHeadersSizeAndTheDecodedFormat)
{
    const struct {
        Sampling sampling;
        uint32_t format;
    } cases[] = {{Sampling::kGrey, 0}, {Sampling::k420, 1}, {Sampling::k440, 1}, {Sampling::k422, 3},
                 {Sampling::k444, 5}};
    // 37 x 21 is no multiple of a block size, so an answer rounded up to whole blocks would fail
    // here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_EQ(Build(Jpeg(c.sampling, 37, 21)), 0U);
        EXPECT_EQ(pic_.width, 37U);
        EXPECT_EQ(pic_.height, 21U);
        EXPECT_EQ(static_cast<uint32_t>(pic_.pixel_format), c.format);
        // Two descriptors, nothing in the third slot.
        EXPECT_EQ(area_[0].words[0], mpi_standin::kDescriptorMagic);
        EXPECT_EQ(area_[1].words[1], 1U);
        EXPECT_EQ(area_[2].words[0], 0U);
    }
    // The loop does not call Reset, so the calls of all five cases add up.
    EXPECT_EQ(mpi_standin::JpegdCalls().size(), 5U);
}

TEST_F(JpegdProcessorStandIn, RefusesWhatItCannotDecode)
{
    const jpegmaker::Bytes good = Jpeg(Sampling::k420, 16, 16);
    size_t scan = 0;
    // Stops at FF C0, the baseline frame header marker.
    while (scan + 1 < good.size() && !(good[scan] == 0xFF && good[scan + 1] == 0xC0)) {
        ++scan;
    }
    // The cut keeps 9 bytes from the marker on: marker 2, length 2, precision 1, height 2 and
    // width 2. The size is therefore present but the component count is not. The last row reuses
    // the good stream, so only the limit of 8 can cause its refusal.
    const struct {
        const char* name;
        jpegmaker::Bytes bytes;
        uint32_t argsLimit;
        uint32_t result;
    } cases[] = {
        {"not a JPEG", jpegmaker::Bytes(64, 0x5A), 40960, mpi_standin::kJpegdBadStream},
        {"cut inside the frame header", jpegmaker::Bytes(good.begin(), good.begin() + static_cast<long>(scan) + 9),
         40960, mpi_standin::kJpegdBadStream},
        {"4:1:1", Jpeg(Sampling::k411, 32, 16), 40960, mpi_standin::kJpegdBadStream},
        {"arguments beyond the limit", good, 8, mpi_standin::kJpegdArgsTooSmall},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Build(c.bytes, c.argsLimit), c.result);
        // A refusal must leave both the picture format and the first descriptor as Build set them.
        EXPECT_EQ(static_cast<uint32_t>(pic_.pixel_format), static_cast<uint32_t>(PIXEL_FORMAT_UNKNOWN));
        EXPECT_EQ(area_[0].words[0], 0U);
    }
    EXPECT_EQ(Vixo::Jpegd::JpegdProcessor::Instance()->CreateTlvListForOpKernel(nullptr, &pic_, nullptr, nullptr, 0),
              mpi_standin::kJpegdBadArgument);
}

TEST_F(JpegdProcessorStandIn, ScriptsAndAvailabilityHoldUntilReset)
{
    mpi_standin::JpegdScript script;
    script.decoded = true;
    script.width = 640;
    script.height = 480;
    script.format = 2;
    script.descriptors = 1;
    script.readOnlyMemAt = {0};
    mpi_standin::ScriptJpegd(script);
    const size_t live = mpi_standin::LiveReadOnlyMem();
    // Eight zero bytes are no JPEG, so success and 640 can only come from the script.
    ASSERT_EQ(Build(jpegmaker::Bytes(8, 0)), 0U);
    EXPECT_EQ(pic_.width, 640U);
    EXPECT_EQ(static_cast<uint32_t>(pic_.pixel_format), 2U);
    // The script asked for one descriptor, so the second slot stays zero.
    EXPECT_EQ(area_[1].words[0], 0U);
    ASSERT_NE(area_[0].readOnlyMem, 0U);
    EXPECT_EQ(mpi_standin::LiveReadOnlyMem(), live + 1);
    // The test releases the block itself, since no kernel takes it over here.
    void* mem = reinterpret_cast<void*>(area_[0].readOnlyMem);
    EXPECT_EQ(Vixo::Runtime::FreeReadOnlyMem(mem), 0U);

    mpi_standin::SetJpegdProcessorAvailable(false);
    // Instance returns null in this state, so Build, which calls through it unchecked, has to wait
    // for Reset.
    EXPECT_EQ(Vixo::Jpegd::JpegdProcessor::Instance(), nullptr);
    mpi_standin::Reset();
    EXPECT_NE(Vixo::Jpegd::JpegdProcessor::Instance(), nullptr);
    // The same bytes that the script accepted are refused again.
    EXPECT_EQ(Build(jpegmaker::Bytes(8, 0)), mpi_standin::kJpegdBadStream);
}

}  // namespace
}  // namespace vixo_test
