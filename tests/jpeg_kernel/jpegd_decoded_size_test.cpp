// "DecodeJpeg" sizes workspace block 0 from its output, while the decoder writes the stream's whole
// picture there without being told the block's size: a stream whose picture needs more is refused
// before the decoder is set up, and every picture that fits still decodes.

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "jpegd_kernel_fixture.h"
#include "mpi_calls.h"

namespace vixo_test {
namespace {

using jpegmaker::Sampling;

using JpegdDecodedSize = JpegdKernelTest;

TEST_F(JpegdDecodedSize, AStreamFarLargerThanItsOutputIsRefusedBeforeAnyDescriptor)
{
    // The output's block: 192 x 48 x 3 = 27648 bytes; the 4:2:0 picture: 640 x 368 x 1.5.
    auto jn = MakeNode(MakeJpeg(Sampling::k420, 640, 360), kDecodeJpeg, 48, 64);
    const RuntimeDriver::RunResult run = driver_.Run(*jn->node);
    ASSERT_EQ(run.workspaceSizes.size(), 2U);
    EXPECT_EQ(run.workspaceSizes[0], 27648U);
    EXPECT_EQ(run.taskResults, std::vector<uint32_t>{Vixo::VIXO_FAILED});
    const std::vector<std::string> reports = ReportLines();
    ASSERT_GE(reports.size(), 2U) << ::testing::PrintToString(reports);
    EXPECT_EQ(reports[0], "EN0001 value=640x360 param=decodedPicture reason=The decoded picture of 640x360 needs "
                          "353280 workspace bytes, workspace block 0 holds 27648.");
    EXPECT_EQ(reports[1], "EN9999 Check decoded pic size fail.");
    EXPECT_TRUE(mpi_standin::JpegdCalls().empty()) << "the decoder was set up";
    EXPECT_TRUE(mpi_standin::GeometryCalls().empty());
    EXPECT_TRUE(CallsOf(mpi_standin::CallKind::LaunchMany).empty());
    EXPECT_FALSE(LogsEndingWith("workspace block 0 holds 27648.", DLOG_ERROR).empty());
}

struct SizeRow {
    Sampling sampling;
    int width;
    int height;
    bool fits;
};

// Failure messages name the row.
void PrintTo(const SizeRow& row, std::ostream* os)
{
    *os << static_cast<int>(row.sampling) << " " << row.width << "x" << row.height;
}

class DecodedSizeBySampling : public JpegdKernelTest, public ::testing::WithParamInterface<SizeRow> {};

// A 96 x 64 output sizes a block of 320 x 64 x 3 = 61440 bytes. A picture takes its aligned pixels
// (64 columns, 16 rows) times 1.5 bytes for 4:2:0 and grey, 2 for 4:2:2 and 4:4:0, 3 for 4:4:4 and
// for samplings of another kind; the largest picture of each that fits passes, one step more not.
TEST_P(DecodedSizeBySampling, APictureFitsTheBlockOrIsRefused)
{
    const SizeRow& row = GetParam();
    auto jn = MakeNode(MakeJpeg(row.sampling, row.width, row.height), kDecodeJpeg, 64, 96);
    auto kernel = MakeKernel(*jn->node, kDecodeJpeg);
    ASSERT_NE(kernel, nullptr);
    const uint32_t result = kernel->BuildVixoArgs(desc_);
    if (row.fits) {
        EXPECT_EQ(result, 0U) << ::testing::PrintToString(ReportLines());
        return;
    }
    EXPECT_EQ(result, Vixo::VIXO_FAILED);
    const std::string value = "EN0001 value=" + std::to_string(row.width) + "x" + std::to_string(row.height) +
                              " param=decodedPicture ";
    EXPECT_THAT(ReportLines(), ::testing::Contains(::testing::StartsWith(value)));
}

INSTANTIATE_TEST_SUITE_P(
    Samplings, DecodedSizeBySampling,
    ::testing::Values(SizeRow{Sampling::k420, 640, 64, true}, SizeRow{Sampling::k420, 640, 65, false},
                      SizeRow{Sampling::kGrey, 640, 64, true}, SizeRow{Sampling::kGrey, 641, 64, false},
                      SizeRow{Sampling::k422, 320, 96, true}, SizeRow{Sampling::k422, 320, 97, false},
                      SizeRow{Sampling::k440, 320, 96, true}, SizeRow{Sampling::k440, 321, 96, false},
                      SizeRow{Sampling::k444, 320, 64, true}, SizeRow{Sampling::k444, 321, 64, false},
                      SizeRow{Sampling::k411, 320, 64, true}, SizeRow{Sampling::k411, 321, 64, false}));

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

}  // namespace
}  // namespace vixo_test
