// Workspace sizes of the two JPEG op types through the host kernels: "DecodeAndCropJpeg" from the
// JPEG header of input 0, "DecodeJpeg" from the output's shape.

#include <cstring>

#include "framework/StaticGraphOpsDesc.h"
#include "framework/VixoKernelRegister.h"
#include "jpegd_kernel_fixture.h"
#include "ko/op_desc.h"

namespace vixo_test {
namespace {

using jpegmaker::Sampling;

using JpegdWorkspace = JpegdKernelTest;

// The output is 16 x 16 throughout, so the larger JPEGs can only be sized from their header. For
// 100 x 50 the width rounds up to 128 and the height to 64, which gives 128 x 64 x 3 = 24576
// bytes; a 16 x 16 RGB output would have given 64 x 16 x 3 = 3072.
TEST_F(JpegdWorkspace, DecodeAndCropJpegIsSizedFromTheJpegHeader)
{
    struct Case {
        const char* name;
        Sampling sampling;
        int width;
        int height;
        uint16_t orientation;
        uint64_t size;  // ALIGN(width, 64) x ALIGN(height, 16) x 3
    };
    const Case cases[] = {
        {"420 100x50", Sampling::k420, 100, 50, 0, 128 * 64 * 3},
        {"444 odd", Sampling::k444, 33, 17, 0, 64 * 32 * 3},
        {"422 odd", Sampling::k422, 65, 9, 0, 128 * 16 * 3},
        {"440", Sampling::k440, 8, 15, 0, 64 * 16 * 3},
        {"grey", Sampling::kGrey, 7, 5, 0, 64 * 16 * 3},
        // Sized as stored: the orientation is never read.
        {"Exif orientation 6", Sampling::k420, 100, 20, 6, 128 * 32 * 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRecorded();
        auto jn = MakeNode(MakeJpeg(c.sampling, c.width, c.height, c.orientation), kDecodeAndCropJpeg, 16, 16);
        const RuntimeDriver::RunResult run = driver_.Run(*jn->node);
        EXPECT_EQ(run.workspaceResult, 0U);
        // The kernel asks for two blocks, and both take the one computed size.
        EXPECT_EQ(run.workspaceSizes, (std::vector<uint64_t>{c.size, c.size}));
        EXPECT_EQ(run.taskResults, std::vector<uint32_t>{0});
        EXPECT_FALSE(LogsEndingWith("JpegdKernel CalcWorkSpaceMemSize: " + std::to_string(c.size)).empty());
    }
}

// The JPEG and the output have the same dimensions here, yet the expected size differs from the
// header-based one. The width that gets aligned is the output's row in bytes, not in pixels.
TEST_F(JpegdWorkspace, DecodeJpegIsSizedFromTheOutputShape)
{
    // An 8-bit RGB output of 50 x 100: its row stride is 300 bytes.
    auto jn = MakeNode(MakeJpeg(Sampling::k420, 100, 50), kDecodeJpeg, 50, 100);
    const RuntimeDriver::RunResult run = driver_.Run(*jn->node);
    // The 300-byte row rounds up to 320 and the 50 rows to 64, so each block is 320 x 64 x 3 =
    // 61440 bytes. Sizing by the JPEG header would give 24576.
    const uint64_t size = 320 * 64 * 3;
    EXPECT_EQ(run.workspaceSizes, (std::vector<uint64_t>{size, size}));
    EXPECT_EQ(run.taskResults, std::vector<uint32_t>{0});
}

// A descriptor that describes no output (the static one answers with the base's defaults) leaves
// the size 0.
TEST_F(JpegdWorkspace, DecodeJpegWithoutAnOutputShapeNeedsNoWorkspace)
{
    // This descriptor is built straight from an op description, with no node and no addresses, so
    // the kernel is called directly instead of through the driver.
    auto opDesc = std::make_shared<ko::OpDesc>("decode", kDecodeJpeg);
    std::shared_ptr<Vixo::VixoOpsDesc> desc = std::make_shared<Vixo::StaticGraphOpsDesc>(opDesc, std::vector<void*>{});
    auto kernel = Vixo::VixoKernelRegister::Instance().GetVixoKernel(kDecodeJpeg);
    ASSERT_NE(kernel, nullptr);
    size_t size = 0;
    // The missing shape is not an error: the call reports success and the size stays 0.
    EXPECT_EQ(kernel->CalcWorkSpaceMemSize(desc, size), 0U);
    EXPECT_EQ(size, 0U);
}

// A frame header that claims 65500 x 65500 pixels: its aligned size times 3 needs more than 32 bits.
jpegmaker::Bytes WithHugeFrame(jpegmaker::Bytes jpeg)
{
    // Written as i + 8 < size so that the furthest write, at i + 8, stays inside the buffer, and
    // so that a buffer shorter than 8 bytes does not wrap the unsigned subtraction that size - 8
    // would need.
    for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
        // FF C0 is the baseline frame header marker. Two length bytes and one precision byte
        // follow it, so the big-endian height lies at i + 5 and the width at i + 7. The value
        // 0xFFDC is 65500.
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = 0xFF;
            jpeg[i + 6] = 0xDC;
            jpeg[i + 7] = 0xFF;
            jpeg[i + 8] = 0xDC;
            break;
        }
    }
    // The parameter is taken by value, so the caller's JPEG is unchanged and can still serve the
    // other cases.
    return jpeg;
}

// Every refusal must come from the workspace calculation, before a task is made. Most cases damage
// one thing in a node that is otherwise good, and the expected reports are listed in the order
// they are made, the cause first and the caller's summary after it.
TEST_F(JpegdWorkspace, RefusalsReportAndMakeNoBlocks)
{
    const jpegmaker::Bytes good = MakeJpeg(Sampling::k420, 32, 16);
    struct Case {
        const char* name;
        const char* opType;
        jpegmaker::Bytes jpeg;
        int64_t outHeight;
        int64_t outWidth;
        const char* layout;
        // Runs on the finished node, or is null when the JPEG, shape or layout is already what the
        // case needs.
        void (*patch)(JpegNode&);
        // The leading reports expected. An empty string asks for a report at that position without
        // fixing its text.
        std::vector<std::string> reports;
    };
    // The stream starts with two 8-byte values, offset and length, hence the 16 bytes needed. The
    // JPEG lies at offset 24, so a tensor one byte short holds 23 bytes plus the JPEG. In the huge
    // frame, 65500 x 65500 aligns to 65536 x 65504, and times 3 that is 12878610432. In the huge
    // output, the 90000-byte row aligns to 90048, and 90048 x 30000 x 3 is 8104320000.
    const Case cases[] = {
        {"no input 0", kDecodeAndCropJpeg, good, 16, 16, "HWC",
         [](JpegNode& jn) { jn.node->WorkspaceSlots()[0] = nullptr; },
         {"EN0003 param=input0Tensor", "EN9999 Get JpegStreamInfo fail."}},
        {"input 0 without data", kDecodeAndCropJpeg, good, 16, 16, "HWC",
         [](JpegNode& jn) { jn.node->TensorAt(0).tensorData.addr = nullptr; },
         {"EN0003 param=input0Data", "EN9999 Get JpegStreamInfo fail."}},
        {"header shorter than its two values", kDecodeAndCropJpeg, good, 16, 16, "HWC",
         [](JpegNode& jn) { jn.node->TensorAt(0).tensorData.size = 15; },
         {"EN0001 value=15 param=input0Data reason=Input input0Data holds 15 bytes, 16 are needed.",
          "EN9999 Get JpegStreamInfo fail."}},
        {"JPEG bytes beyond the tensor", kDecodeAndCropJpeg, good, 16, 16, "HWC",
         [](JpegNode& jn) { jn.node->TensorAt(0).tensorData.size -= 1; },
         {"EN0001 value=24+" + std::to_string(good.size()) + " param=jpegStream reason=JPEG bytes at offset 24 with "
          "length " + std::to_string(good.size()) + " do not lie within the " + std::to_string(good.size() + 23) +
          " bytes of input 0.",
          "EN9999 Get JpegStreamInfo fail."}},
        {"offset that wraps with the length", kDecodeAndCropJpeg, good, 16, 16, "HWC",
         [](JpegNode& jn) {
             // The offset is 2^64 - 4 and the length 8, so their sum wraps round to 4. A bounds
             // check that merely adds the two would accept it.
             const uint64_t header[2] = {~uint64_t{0} - 3, 8};
             std::memcpy(jn.stream.data(), header, sizeof(header));
         },
         {"", "EN9999 Get JpegStreamInfo fail."}},
        {"not a JPEG", kDecodeAndCropJpeg, jpegmaker::Bytes(64, 0x5A), 16, 16, "HWC", nullptr,
         {"EN9999 Fail to read jpeg head.", "EN9999 Get jpegdPicInfo failed."}},
        {"header beyond 32 bits", kDecodeAndCropJpeg, WithHugeFrame(good), 16, 16, "HWC", nullptr,
         {"EN0001 value=12878610432 param=workspaceSize reason=A decoded picture of 65500 x 65500 needs "
          "12878610432 workspace bytes, more than 32 bits.",
          "EN9999 Get jpegdPicInfo failed."}},
        {"output layout not HWC or CHW", kDecodeJpeg, good, 16, 16, "WHC", nullptr,
         {"", "EN9999 Fail to get Op pic format from attr.", "EN9999 Get jpegdPicInfo failed \n"}},
        // The output itself fits a picture; its aligned row of 90000 bytes times 3 does not.
        {"output beyond 32 bits", kDecodeJpeg, good, 30000, 30000, "HWC", nullptr,
         {"EN0001 value=8104320000 param=workspaceSize reason=A decoded picture of 90000 x 30000 needs "
          "8104320000 workspace bytes, more than 32 bits."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRecorded();
        // Built by hand because the layout varies between cases. The stream is filled before
        // Builder gets the JpegNode, and the patch waits until Build() has made the node it edits.
        auto jn = std::make_unique<JpegNode>();
        jn->stream = StreamBytes(c.jpeg);
        jn->node = Builder(*jn, c.opType, c.outHeight, c.outWidth, c.layout).Build();
        if (c.patch != nullptr) {
            c.patch(*jn);
        }
        const RuntimeDriver::RunResult run = driver_.Run(*jn->node);
        EXPECT_NE(run.workspaceResult, 0U);
        // No task result at all means the driver stopped after the workspace step.
        EXPECT_TRUE(run.taskResults.empty());
        const std::vector<std::string> reports = ReportLines();
        // More reports than listed are allowed, but fewer would make the indexing below run past
        // the end.
        ASSERT_GE(reports.size(), c.reports.size());
        for (size_t i = 0; i < c.reports.size(); ++i) {
            if (!c.reports[i].empty()) {
                EXPECT_EQ(reports[i], c.reports[i]);
            }
        }
    }
}

}  // namespace
}  // namespace vixo_test
