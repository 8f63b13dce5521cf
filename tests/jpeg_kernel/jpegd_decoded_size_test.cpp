// The decoder writes the picture it reads from the stream into workspace block 0 without being told
// the block's size. The picture it reports decides: whole requests whose decode needs more than the
// block the runtime made are refused before the crop step is written and with nothing launched, and
// every decode that fits runs to the end. A stream whose header already shows a picture too large
// is refused before the decoder is set up.

#include <string>
#include <vector>

#include "jpegd_kernel_fixture.h"
#include "mpi_calls.h"

namespace vixo_test {
namespace {

using jpegmaker::Sampling;

using JpegdDecodedSize = JpegdKernelTest;

// Nothing of the refused request reached the crop step or the device.
void ExpectNothingLaunched()
{
    EXPECT_TRUE(mpi_standin::GeometryCallsOf("SetCropParaForSplit").empty());
    EXPECT_TRUE(CallsOf(mpi_standin::CallKind::Build).empty()) << "the crop descriptor was written";
    EXPECT_TRUE(CallsOf(mpi_standin::CallKind::LaunchMany).empty());
    EXPECT_TRUE(CallsOf(mpi_standin::CallKind::LaunchOne).empty());
}

// The first report of a refused request, and its error record.
void ExpectRefusal(const RuntimeDriver::RunResult& run, const std::string& report)
{
    EXPECT_EQ(run.taskResults, std::vector<uint32_t>{Vixo::VIXO_FAILED});
    const std::vector<std::string> reports = ReportLines();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports[0], report);
    const std::string reason = report.substr(report.find("reason=") + 7);
    EXPECT_FALSE(LogsEndingWith(reason, DLOG_ERROR).empty()) << "no error record";
    ExpectNothingLaunched();
}

TEST_F(JpegdDecodedSize, AStreamFarLargerThanItsOutputIsRefusedBeforeAnyDescriptor)
{
    // The output's block: 192 x 48 x 3 = 27648 bytes; the 4:2:0 picture: 640 x 368 x 1.5.
    auto jn = MakeNode(MakeJpeg(Sampling::k420, 640, 360), kDecodeJpeg, 48, 64);
    const RuntimeDriver::RunResult run = driver_.Run(*jn->node);
    ASSERT_EQ(run.workspaceSizes.size(), 2U);
    EXPECT_EQ(run.workspaceSizes[0], 27648U);
    ExpectRefusal(run, "EN0001 value=640x360 param=decodedPicture reason=The JPEG header's picture of 640x360 needs "
                       "353280 bytes, workspace block 0 holds 27648.");
    EXPECT_EQ(ReportLines().at(1), "EN9999 Check decoded pic size fail.");
    EXPECT_TRUE(mpi_standin::JpegdCalls().empty()) << "the decoder was set up";
}

// What the decoder answers, scripted, against the block the runtime made: "DecodeJpeg" over a 64x48
// 4:2:0 stream into a 48x64 output gets 192 x 48 x 3 = 27648 bytes, "DecodeAndCropJpeg" 64 x 48 x 3
// = 9216 from the stream's header. Both hold the answer alone against the block: the stream is
// small, the decoder's picture is not.
TEST_F(JpegdDecodedSize, TheDecodersPictureIsHeldAgainstBlockZero)
{
    struct Row {
        const char* name;
        const char* opType;
        uint32_t width;
        uint32_t height;
        uint32_t format;
        const char* refusal;  // null: the request runs
    };
    const Row rows[] = {
        {"4:4:4 far larger", kDecodeJpeg, 640, 360, 5,
         "EN0001 value=640x360 param=decodedPicture reason=The decoded picture of 640x360 in format 5 needs 706560 "
         "bytes, workspace block 0 holds 27648."},
        {"4:2:0 filling the block", kDecodeJpeg, 128, 144, 1, nullptr},
        {"4:2:0 one row more", kDecodeJpeg, 128, 145, 1,
         "EN0001 value=128x145 param=decodedPicture reason=The decoded picture of 128x145 in format 1 needs 30720 "
         "bytes, workspace block 0 holds 27648."},
        {"format of no known size", kDecodeJpeg, 64, 48, 20,
         "EN0001 value=64x48 param=decodedPicture reason=The decoded picture of 64x48 in format 20 has no known size, "
         "workspace block 0 holds 27648."},
        {"cropped, 4:4:4 far larger", kDecodeAndCropJpeg, 640, 360, 5,
         "EN0001 value=640x360 param=decodedPicture reason=The decoded picture of 640x360 in format 5 needs 706560 "
         "bytes, workspace block 0 holds 9216."},
        {"cropped, 4:4:4 filling the block", kDecodeAndCropJpeg, 64, 48, 5, nullptr},
        {"cropped, 4:4:4 one row more", kDecodeAndCropJpeg, 64, 49, 5,
         "EN0001 value=64x49 param=decodedPicture reason=The decoded picture of 64x49 in format 5 needs 12288 bytes, "
         "workspace block 0 holds 9216."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearRecorded();
        mpi_standin::JpegdScript script;
        script.decoded = true;
        script.width = row.width;
        script.height = row.height;
        script.format = row.format;
        mpi_standin::ScriptJpegd(script);
        auto jn = MakeNode(MakeJpeg(Sampling::k420, 64, 48), row.opType, 48, 64, {0, 0, 48, 32});
        const RuntimeDriver::RunResult run = driver_.Run(*jn->node);
        ASSERT_EQ(mpi_standin::JpegdCalls().size(), 1U) << ::testing::PrintToString(ReportLines());
        if (row.refusal == nullptr) {
            EXPECT_EQ(run.taskResults, std::vector<uint32_t>{0}) << ::testing::PrintToString(ReportLines());
            EXPECT_EQ(CallsOf(mpi_standin::CallKind::LaunchMany).size(), 1U);
        } else {
            ExpectRefusal(run, row.refusal);
        }
        mpi_standin::Reset();
    }
}

// SOI, a marker `code` that takes no parameters, a length that spans a whole 64x48 4:2:0 JPEG, then
// the frame header of a 640x360 4:4:4 JPEG and EOI: libjpeg steps over the marker and reads the
// small picture, the decoder takes the length and reads the large one.
jpegmaker::Bytes TwoPictureStream(uint8_t code)
{
    const jpegmaker::Bytes small = MakeJpeg(Sampling::k420, 64, 48);
    const jpegmaker::Bytes large = MakeJpeg(Sampling::k444, 640, 360);
    const jpegmaker::Bytes hidden(small.begin() + 2, small.end());
    const size_t length = 2 + hidden.size();
    jpegmaker::Bytes stream = {0xFF, 0xD8, 0xFF, code, static_cast<uint8_t>(length >> 8),
                               static_cast<uint8_t>(length)};
    stream.insert(stream.end(), hidden.begin(), hidden.end());
    for (size_t i = 2; i + 4 <= large.size(); ++i) {
        if (large[i] == 0xFF && large[i + 1] == 0xC0) {
            const size_t segment = 2 + (static_cast<size_t>(large[i + 2]) << 8 | large[i + 3]);
            stream.insert(stream.end(), large.begin() + static_cast<std::ptrdiff_t>(i),
                          large.begin() + static_cast<std::ptrdiff_t>(i + segment));
            break;
        }
    }
    stream.push_back(0xFF);
    stream.push_back(0xD9);
    return stream;
}

TEST_F(JpegdDecodedSize, AStreamTheHostReadsSmallerThanTheDecoderIsRefused)
{
    for (uint8_t code : {uint8_t{0xD0}, uint8_t{0x00}}) {
        for (const char* opType : {kDecodeJpeg, kDecodeAndCropJpeg}) {
            SCOPED_TRACE(std::string(opType) + (code == 0 ? " FF 00" : " FF D0"));
            ClearRecorded();
            auto jn = MakeNode(TwoPictureStream(code), opType, 48, 64, {0, 0, 48, 32});
            const RuntimeDriver::RunResult run = driver_.Run(*jn->node);
            ASSERT_EQ(run.workspaceSizes.size(), 2U) << ::testing::PrintToString(ReportLines());
            const uint64_t block = opType == std::string(kDecodeJpeg) ? 27648U : 9216U;
            EXPECT_EQ(run.workspaceSizes[0], block) << "the host read the small picture";
            ASSERT_EQ(mpi_standin::JpegdCalls().size(), 1U);
            EXPECT_EQ(mpi_standin::JpegdCalls()[0].picOut.width, 640U);
            ExpectRefusal(run, "EN0001 value=640x360 param=decodedPicture reason=The decoded picture of 640x360 in "
                               "format 5 needs 706560 bytes, workspace block 0 holds " +
                                   std::to_string(block) + ".");
            mpi_standin::Reset();
        }
    }
}

// The decoder writes 4:4:0 as 4:2:0 (1.5 bytes per aligned pixel) and grey as Y alone (1 byte): a
// 640x480 picture fills exactly the block of a 640x240, or a 640x160, three-plane output.
TEST_F(JpegdDecodedSize, DecodesThatFillTheBlockExactlyRun)
{
    struct Row {
        const char* name;
        Sampling sampling;
        int64_t outHeight;
        uint32_t format;
        uint64_t block;
    };
    const Row rows[] = {
        {"4:4:0", Sampling::k440, 240, 1, 460800},
        {"grey", Sampling::kGrey, 160, 0, 307200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearRecorded();
        auto jn = MakeNode(MakeJpeg(row.sampling, 640, 480), kDecodeJpeg, row.outHeight, 640, {}, "CHW");
        const RuntimeDriver::RunResult run = driver_.Run(*jn->node);
        ASSERT_EQ(run.workspaceSizes.size(), 2U);
        EXPECT_EQ(run.workspaceSizes[0], row.block);
        EXPECT_EQ(run.taskResults, std::vector<uint32_t>{0}) << ::testing::PrintToString(ReportLines());
        ASSERT_EQ(mpi_standin::JpegdCalls().size(), 1U);
        EXPECT_EQ(mpi_standin::JpegdCalls()[0].picOut.pixel_format, static_cast<zu_pixel_format>(row.format));
        const auto builds = CallsOf(mpi_standin::CallKind::Build);
        ASSERT_EQ(builds.size(), 1U);
        EXPECT_EQ(builds[0].src.picture_buffer_size, row.block) << "the decode fills the block";
        EXPECT_EQ(CallsOf(mpi_standin::CallKind::LaunchMany).size(), 1U);
        mpi_standin::Reset();
    }
}

// A three-plane 128x64 output sizes a block of 128 x 64 x 3 = 24576 bytes. For each sampling the
// largest picture whose decode fits runs, and one more aligned row is refused.
TEST_F(JpegdDecodedSize, EverySamplingDecodesWhatFitsTheBlock)
{
    struct Row {
        const char* name;
        Sampling sampling;
        int height;
        bool fits;
    };
    const Row rows[] = {
        {"4:2:0 filling", Sampling::k420, 128, true},  {"4:2:0 beyond", Sampling::k420, 129, false},
        {"4:4:0 filling", Sampling::k440, 128, true},  {"4:4:0 beyond", Sampling::k440, 129, false},
        {"grey filling", Sampling::kGrey, 192, true},  {"grey beyond", Sampling::kGrey, 193, false},
        {"4:2:2 filling", Sampling::k422, 96, true},   {"4:2:2 beyond", Sampling::k422, 97, false},
        {"4:4:4 filling", Sampling::k444, 64, true},   {"4:4:4 beyond", Sampling::k444, 65, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearRecorded();
        auto jn = MakeNode(MakeJpeg(row.sampling, 128, row.height), kDecodeJpeg, 64, 128, {}, "CHW");
        const RuntimeDriver::RunResult run = driver_.Run(*jn->node);
        ASSERT_EQ(run.workspaceSizes.size(), 2U);
        EXPECT_EQ(run.workspaceSizes[0], 24576U);
        if (row.fits) {
            EXPECT_EQ(run.taskResults, std::vector<uint32_t>{0}) << ::testing::PrintToString(ReportLines());
            EXPECT_EQ(CallsOf(mpi_standin::CallKind::LaunchMany).size(), 1U);
        } else {
            EXPECT_EQ(run.taskResults, std::vector<uint32_t>{Vixo::VIXO_FAILED});
            const std::vector<std::string> reports = ReportLines();
            ASSERT_FALSE(reports.empty());
            EXPECT_EQ(reports[0].rfind("EN0001 value=128x" + std::to_string(row.height) + " param=decodedPicture ", 0),
                      0U)
                << reports[0];
            ExpectNothingLaunched();
        }
        mpi_standin::Reset();
    }
}

// The picture is cropped to the output from the top left: one larger than the output decodes
// when it fits the block, and "DecodeAndCropJpeg", whose block is sized from the stream itself,
// is never refused for its picture.
TEST_F(JpegdDecodedSize, PicturesThatFitDecodeToTheEnd)
{
    for (const char* opType : {kDecodeJpeg, kDecodeAndCropJpeg}) {
        SCOPED_TRACE(opType);
        ClearRecorded();
        auto jn = MakeNode(MakeJpeg(Sampling::k420, 640, 360), opType, opType == std::string(kDecodeJpeg) ? 240 : 32,
                           opType == std::string(kDecodeJpeg) ? 320 : 48, {0, 0, 32, 48});
        const RuntimeDriver::RunResult run = driver_.Run(*jn->node);
        EXPECT_EQ(run.taskResults, std::vector<uint32_t>{0}) << ::testing::PrintToString(ReportLines());
        ASSERT_EQ(mpi_standin::JpegdCalls().size(), 1U);
        EXPECT_EQ(mpi_standin::JpegdCalls()[0].picOut.width, 640U);
        mpi_standin::Reset();
    }
}

// Workspace blocks smaller than the runtime was asked for: the decode that fits the block asked for
// does not fit these, for either op type.
TEST_F(JpegdDecodedSize, BlocksSmallerThanTheDecodeAreRefused)
{
    for (const char* opType : {kDecodeJpeg, kDecodeAndCropJpeg}) {
        SCOPED_TRACE(opType);
        ClearRecorded();
        auto jn = MakeNode(MakeJpeg(Sampling::k420, 64, 48), opType, 48, 64, {0, 0, 48, 32});
        ASSERT_TRUE(driver_.Prepare(*jn->node));
        jn->node->SetWorkspaceBlocks({16, 16});
        EXPECT_EQ(driver_.GenerateTask(*jn->node), Vixo::VIXO_FAILED);
        const std::vector<std::string> reports = ReportLines();
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports[0].rfind("EN0001 value=64x48 param=decodedPicture ", 0), 0U) << reports[0];
        EXPECT_NE(reports[0].find("needs 4608 bytes, workspace block 0 holds 16."), std::string::npos) << reports[0];
        ExpectNothingLaunched();
        mpi_standin::Reset();
    }
}

}  // namespace
}  // namespace vixo_test
