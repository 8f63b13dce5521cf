// Every refusal of a JPEG task request: its reports in order, the result, and the task count, which
// becomes 3 only once the crop step was handed to the builder.

#include <string>
#include <vector>

#include "jpegd_kernel_fixture.h"

namespace vixo_test {
namespace {

using jpegmaker::Sampling;

using JpegdTaskRefusals = JpegdKernelTest;

// One way to make a request fail and the outcome expected from it. A null patch or script changes
// nothing; both are plain function pointers, so their lambdas can not capture.
struct Refusal {
    const char* name;
    const char* opType;
    void (*patch)(JpegNode& jn);  // before the kernel is made
    void (*script)();             // before the kernel is made
    bool withBlock;
    // 640 bytes are ten descriptors of 64 bytes, the whole of area_; 128 are two, one short of the
    // 192 bytes needed.
    uint32_t sqeSize;
    // The number of entries must equal the number of reports, even where an entry matches
    // anything.
    std::vector<std::string> reports;  // "" matches any report
    uint32_t result;
    uint32_t taskCount;
};

// Each row starts from the same valid 64 x 32 picture. In the row with JPEG bytes beyond input 0,
// the JPEG starts at byte 24, so a size of 30 leaves only 6 bytes of it. Three crop values take 3
// * 4 = 12 bytes where four need 16. Texts are compared exactly, including the space and newline
// ending one of them.
const Refusal kRefusals[] = {
    {"no input 0", kDecodeJpeg, [](JpegNode& jn) { jn.node->TruncateTaskInputs(0); }, nullptr, true, 640,
     {"EN0003 param=input0Tensor", "EN9999 Build JpegStreamInfo fail."}, Vixo::VIXO_FAILED, 1},
    {"input 0 without data", kDecodeJpeg, [](JpegNode& jn) { jn.node->TensorAt(0).tensorData.addr = nullptr; },
     nullptr, true, 640, {"EN0003 param=input0Data", "EN9999 Build JpegStreamInfo fail."}, Vixo::VIXO_FAILED, 1},
    {"JPEG bytes beyond input 0", kDecodeAndCropJpeg,
     [](JpegNode& jn) { jn.node->TensorAt(0).tensorData.size = 30; }, nullptr, true, 640,
     {"", "EN9999 Build JpegStreamInfo fail."}, Vixo::VIXO_FAILED, 1},
    {"no workspace block", kDecodeJpeg, nullptr, nullptr, false, 640,
     {"", "EN9999 Get workSpaceMem failed \n", "EN9999 Build dst pic info fail."}, Vixo::VIXO_FAILED, 1},
    {"no input 1", kDecodeAndCropJpeg, [](JpegNode& jn) { jn.node->TaskSlots()[1] = nullptr; }, nullptr, true, 640,
     {"EN0003 param=input1Tensor", "EN9999 Get Crop info fail."}, Vixo::VIXO_FAILED, 1},
    {"input 1 without data", kDecodeAndCropJpeg,
     [](JpegNode& jn) { jn.node->TensorAt(1).tensorData.addr = nullptr; }, nullptr, true, 640,
     {"EN0003 param=cropData", "EN9999 Get Crop info fail."}, Vixo::VIXO_FAILED, 1},
    {"input 1 with three values", kDecodeAndCropJpeg, [](JpegNode& jn) { jn.node->TensorAt(1).tensorData.size = 12; },
     nullptr, true, 640,
     {"EN0001 value=12 param=cropData reason=Input cropData holds 12 bytes, 16 are needed.",
      "EN9999 Get Crop info fail."},
     Vixo::VIXO_FAILED, 1},
    {"no image-core processor", kDecodeJpeg, nullptr, [] { mpi_standin::SetProcessorAvailable(false); }, true, 640,
     {"EN9999 imcProcessor_ is nullptr"}, Vixo::VIXO_FAILED, 1},
    {"no decoder processor", kDecodeJpeg, nullptr, [] { mpi_standin::SetJpegdProcessorAvailable(false); }, true, 640,
     {"EN9999 jpegdProcessor_ is nullptr"}, Vixo::VIXO_FAILED, 1},
    {"task area for two descriptors", kDecodeJpeg, nullptr, nullptr, true, 128,
     {"EN0001 value=128 param=sqeSize reason=The task area of 128 bytes can not hold 192 bytes of task descriptors."},
     Vixo::VIXO_FAILED, 1},
    {"decoder refuses", kDecodeJpeg, nullptr,
     [] {
         mpi_standin::JpegdScript script;
         // The row expects this same number as the result, so the decoder's code has to come back
         // unchanged.
         script.result = 0x7777;
         mpi_standin::ScriptJpegd(script);
     },
     true, 640, {"EN9999 Build jpegd cmdlist failed, please check."}, 0x7777, 1},
    {"decoded too small", kDecodeJpeg, nullptr,
     [] {
         mpi_standin::JpegdScript script;
         script.decoded = true;
         // One below the lower bound of 6. The height of 4 is below it as well, yet only the width
         // is reported.
         script.width = 5;
         script.height = 4;
         script.format = 1;
         mpi_standin::ScriptJpegd(script);
     },
     true, 640, {"EN0001 value=5 param=pic width reason=width is 5, should be in [6, 32768]."}, Vixo::VIXO_FAILED, 1},
    {"decoded into RGB", kDecodeJpeg, nullptr,
     [] {
         mpi_standin::JpegdScript script;
         script.decoded = true;
         script.width = 64;
         script.height = 32;
         // The size is acceptable here, so the format alone causes the refusal.
         script.format = 12;
         mpi_standin::ScriptJpegd(script);
     },
     true, 640, {"EN0001 value=12 param=YUV format reason=Vixo does not supported src format: 12."}, Vixo::VIXO_FAILED,
     1},
    {"crop refused", kDecodeJpeg, nullptr, [] { mpi_standin::ScriptGeometry("SetCropParaForSplit", false); }, true, 640,
     {"EN9999 Set crop user para fail, please check."}, Vixo::VIXO_FAILED, 1},
    {"image-core builder refuses", kDecodeJpeg, nullptr,
     [] {
         mpi_standin::BuildScript script;
         // This code is passed through too, with no report; the task count is already 3 because
         // the crop step had been handed over.
         script.result = 0x7010;
         mpi_standin::ScriptBuild(script);
     },
     true, 640, {}, 0x7010, 3},
};

TEST_F(JpegdTaskRefusals, EachRefusalReportsAndLeavesTheTaskCount)
{
    for (const Refusal& c : kRefusals) {
        SCOPED_TRACE(c.name);
        // Drops what earlier rows recorded, so the report count below belongs to this row.
        ClearRecorded();
        auto jn = MakeNode(MakeJpeg(Sampling::k420, 64, 32), c.opType, 32, 48);
        // The patch changes the node before MakeKernel builds a descriptor from its task context.
        if (c.patch != nullptr) {
            c.patch(*jn);
        }
        if (c.script != nullptr) {
            c.script();
        }
        auto kernel = MakeKernel(*jn->node, c.opType, c.withBlock);
        ASSERT_NE(kernel, nullptr);
        uint32_t result = kernel->BuildVixoArgs(desc_);
        // Filled in even when BuildVixoArgs failed, unlike in RunKernel, so sqeNum starts at 1 for
        // each row and does not keep the 3 of another.
        info_ = VixoSqeInfo{area_, c.sqeSize, 1, args_.data(), kRequestArgsSize};
        // A failure of either step ends up in the same result, so a row does not say which step
        // refuses.
        if (result == 0) {
            result = kernel->BuildCmdlistBySqeInfo(info_);
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(info_.sqeNum, c.taskCount);
        const std::vector<std::string> reports = ReportLines();
        // Stops on a different count, which keeps the indexing below in range.
        ASSERT_EQ(reports.size(), c.reports.size()) << ::testing::PrintToString(reports);
        for (size_t i = 0; i < c.reports.size(); ++i) {
            if (!c.reports[i].empty()) {
                EXPECT_EQ(reports[i], c.reports[i]);
            }
        }
        // Removes the row's script so that the next row meets the defaults; when an assertion
        // leaves the loop early, TearDown does it.
        mpi_standin::Reset();
    }
}

// The decode's output is checked as a 32k RGB picture before the crop is configured.
TEST_F(JpegdTaskRefusals, OutputMustBeA32kRgbPicture)
{
    // The output is 32 high and 5 wide, one below the smallest width, while the 64 x 32 picture
    // itself is fine.
    auto jn = MakeNode(MakeJpeg(Sampling::k420, 64, 32), kDecodeJpeg, 32, 5);
    const KernelRun run = RunKernel(*jn->node, kDecodeJpeg);
    // cmdlist is written only after BuildVixoArgs returned 0, so the refusal comes from the second
    // step.
    EXPECT_EQ(run.cmdlist, Vixo::VIXO_FAILED);
    EXPECT_EQ(info_.sqeNum, 1U);
    // No recorded crop call shows that the check ran before the crop was configured.
    EXPECT_TRUE(mpi_standin::GeometryCallsOf("SetCropParaForSplit").empty());
    const std::vector<std::string> reports = ReportLines();
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_NE(reports[0].find("param=pic width"), std::string::npos) << reports[0];
}

}  // namespace
}  // namespace vixo_test
