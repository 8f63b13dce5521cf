#include "jpegd_kernel_fixture.h"

#include <cstring>

#include "framework/DynamicGraphOpsDesc.h"
#include "framework/VixoKernelRegister.h"

namespace vixo_test {

RuntimeDriver JpegdKernelTest::driver_;

std::vector<uint8_t> StreamBytes(const jpegmaker::Bytes& jpeg)
{
    // The header is two 64-bit values, so the JPEG starts at 16 + 8 = 24; the gap keeps the 0xA5
    // filler.
    const uint64_t header[2] = {sizeof(header) + kStreamGap, jpeg.size()};
    std::vector<uint8_t> bytes(sizeof(header) + kStreamGap + jpeg.size(), 0xA5);
    std::memcpy(bytes.data(), header, sizeof(header));
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!jpeg.empty()) {
        std::memcpy(bytes.data() + header[0], jpeg.data(), jpeg.size());
    }
    return bytes;
}

jpegmaker::Bytes MakeJpeg(jpegmaker::Sampling sampling, int width, int height, uint16_t orientation)
{
    jpegmaker::JpegOptions opts;
    opts.sampling = sampling;
    opts.width = width;
    opts.height = height;
    opts.quality = 60;
    if (orientation != 0) {
        opts.markers.push_back({0xE1, jpegmaker::ExifOrientation(orientation)});
    }
    return jpegmaker::MakeJpeg(opts);
}

void JpegdKernelTest::SetUpTestSuite()
{
    std::string error;
    ASSERT_TRUE(driver_.Load(RuntimeDriver::DefaultPluginPath(), &error)) << error;
}

void JpegdKernelTest::SetUp()
{
    ClearRecorded();
    velmarlog::SetEnabledLevel(DLOG_DEBUG);
    // Taken as a baseline, so TearDown looks for growth during this test rather than for a count
    // of zero.
    liveBefore_ = mpi_standin::LiveReadOnlyMem();
}

void JpegdKernelTest::TearDown()
{
    const char* crop = "CropResizePaddingPasteExecutor";
    EXPECT_EQ(mpi_standin::ExecutorsMade(crop), mpi_standin::ExecutorsDestroyed(crop)) << "crop executor left alive";
    mpi_standin::Reset();
    EXPECT_EQ(mpi_standin::LiveReadOnlyMem(), liveBefore_) << "read-only memory leaked";
}

NodeBuilder JpegdKernelTest::Builder(JpegNode& jn, const std::string& opType, int64_t outHeight, int64_t outWidth,
                                     const std::string& layout)
{
    NodeBuilder builder(opType);
    TensorSpec stream;
    stream.dims = {static_cast<int64_t>(jn.stream.size())};
    stream.format = ko::FORMAT_ND;
    stream.address = jn.stream.data();
    builder.Input(stream);
    if (opType == kDecodeAndCropJpeg) {
        TensorSpec crop;
        crop.dims = {static_cast<int64_t>(jn.crop.size())};
        crop.format = ko::FORMAT_ND;
        crop.dataType = ko::DT_UINT32;
        crop.address = jn.crop.data();
        builder.Input(crop);
    }
    TensorSpec out;
    if (layout == "CHW") {
        out.dims = {1, 3, outHeight, outWidth};
        out.format = ko::FORMAT_NCHW;
    } else {
        out.dims = {1, outHeight, outWidth, 3};
    }
    builder.Output(out);
    for (int i = 0; i < 6; ++i) {
        builder.AbsentAttr();
    }
    builder.StringAttr(layout);
    return builder;
}

std::unique_ptr<JpegNode> JpegdKernelTest::MakeNode(const jpegmaker::Bytes& jpeg, const std::string& opType,
                                                    int64_t outHeight, int64_t outWidth, std::array<uint32_t, 4> crop,
                                                    const std::string& layout)
{
    auto jn = std::make_unique<JpegNode>();
    jn->stream = StreamBytes(jpeg);
    jn->crop = crop;
    jn->node = Builder(*jn, opType, outHeight, outWidth, layout).Build();
    return jn;
}

std::shared_ptr<Vixo::VixoKernel> JpegdKernelTest::MakeKernel(Node& node, const std::string& opType, bool withBlock)
{
    std::vector<void*> addrs;
    for (size_t i = 0; i < node.IoNum(); ++i) {
        addrs.push_back(reinterpret_cast<void*>(kDeviceBase + i * kDeviceStep));
    }
    std::vector<size_t> blockSizes;
    if (withBlock) {
        addrs.push_back(reinterpret_cast<void*>(kBlockAddr));
        blockSizes.push_back(kBlockBytes);
    }
    desc_ = std::make_shared<Vixo::DynamicGraphOpsDesc>(node.TaskContext(), addrs, blockSizes);
    return Vixo::VixoKernelRegister::Instance().GetVixoKernel(opType);
}

// A step that was not reached keeps 0xBAD in its field, so a null kernel leaves both at that
// value.
KernelRun JpegdKernelTest::RunKernel(Node& node, const std::string& opType, uint32_t argsSize, uint32_t sqeSize)
{
    KernelRun run;
    auto kernel = MakeKernel(node, opType);
    if (kernel == nullptr) {
        return run;
    }
    run.args = kernel->BuildVixoArgs(desc_);
    if (run.args == 0) {
        // Set only after BuildVixoArgs returned 0; info_ is a member so that tests can read sqeNum
        // after the run.
        info_ = VixoSqeInfo{area_, sqeSize, 1, args_.data(), argsSize};
        run.cmdlist = kernel->BuildCmdlistBySqeInfo(info_);
    }
    return run;
}

}  // namespace vixo_test
