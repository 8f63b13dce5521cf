/*
 * Builds nodes for the colour and filter op types and drives their kernels directly, without the
 * runtime's own call order. NodeFor describes a node around arrays held in the fixture; MakeKernel
 * then wraps the built node in a descriptor kept in desc_, and BuildArgs or RunKernel passes that
 * to the kernel. The driver is shared by the whole suite, while records, log level and the memory
 * baseline are set anew for each test.
 */
#include "colour_fixture.h"

#include <map>

#include "framework/DynamicGraphOpsDesc.h"
#include "framework/VixoKernelRegister.h"
#include "kort/kernel_context.h"

namespace vixo_test {

RuntimeDriver ColourTest::driver_;

TensorSpec PictureSpec(ko::Format format, ko::DataType type)
{
    TensorSpec tensorSpec;
    // Both layouts describe the same 768 elements (3 x 16 x 16); only the place of the channel
    // dimension differs.
    tensorSpec.dims = format == ko::FORMAT_NCHW ? std::vector<int64_t>{1, 3, 16, 16} : std::vector<int64_t>{1, 16, 16, 3};
    tensorSpec.format = format;
    tensorSpec.dataType = type;
    return tensorSpec;
}

TensorSpec HostSpec(const void* data, int64_t count, ko::DataType type)
{
    TensorSpec tensorSpec;
    tensorSpec.dims = {count};
    tensorSpec.format = ko::FORMAT_ND;
    tensorSpec.dataType = type;
    // Only the pointer is stored, so `data` must stay alive as long as the address is used. The
    // cast is there because the field is a non-const pointer.
    tensorSpec.address = const_cast<void*>(data);
    return tensorSpec;
}

std::string KernelSourceOf(const std::string& opType)
{
    static const std::map<std::string, std::string> files = {
        {"AdjustBrightness", "AdjustBrightnessKernel"},
        {"AdjustBrightnessV2", "AdjustBrightnessKernel"},
        {"AdjustContrastWithMean", "AdjustContrastWithMeanKernel"},
        {"NormalizeV2", "NormalizeV2Kernel"},
        {"ImgToTensor", "ImgToTensorKernel"},
        {"AdjustHue", "AdjustHueKernel"},
        {"AdjustSaturation", "AdjustSaturationKernel"},
        {"AdjustSaturationV2", "AdjustSaturationV2Kernel"},
        {"GaussianBlur", "BlurKernel"},
        {"YUVToRGB", "ConvertColorKernel"},
        {"RgbToGrayscale", "RgbToGrayscaleKernel"},
    };
    auto found = files.find(opType);
    // An op type that is not in the table gives an empty string, not a failure.
    return found == files.end() ? std::string() : found->second;
}

void ColourTest::SetUpTestSuite()
{
    std::string error;
    ASSERT_TRUE(driver_.Load(RuntimeDriver::DefaultPluginPath(), &error)) << error;
}

void ColourTest::SetUp()
{
    ClearRecorded();
    velmarlog::SetEnabledLevel(DLOG_DEBUG);
    // Taken per test so that TearDown compares with this count, not with zero; memory already live
    // before the test is not blamed on it.
    liveBefore_ = mpi_standin::LiveReadOnlyMem();
}

void ColourTest::TearDown()
{
    mpi_standin::Reset();
    EXPECT_EQ(mpi_standin::LiveReadOnlyMem(), liveBefore_) << "read-only memory leaked";
}

NodeBuilder ColourTest::NodeFor(const std::string& opType)
{
    NodeBuilder builder(opType);
    builder.Input(PictureSpec());
    if (opType == "AdjustContrastWithMean") {
        builder.Input(HostSpec(mean3_, 3)).Input(HostSpec(factor_, 1));
    } else if (opType == "NormalizeV2") {
        // The builder is given pointers into this fixture's arrays, so a node must not be used
        // after the fixture is gone.
        builder.Input(HostSpec(mean3_, 3)).Input(HostSpec(variance3_, 3));
    } else if (opType != "ImgToTensor" && opType != "GaussianBlur" && opType != "RgbToGrayscale") {
        // Reached by exclusion: an op type not named in these branches gets scalar_ as its second
        // input, so a new type without configuration inputs has to be added to the condition.
        builder.Input(HostSpec(scalar_, 2));
    }
    builder.Output(PictureSpec());
    if (opType == "GaussianBlur") {
        builder.ListIntAttr({3, 5}).RawAttr(ListFloatRecord({1.5F, 0.5F})).StringAttr("reflect");
    } else if (opType == "RgbToGrayscale") {
        builder.StringAttr("HWC").IntAttr(3);
    } else {
        builder.StringAttr("HWC");
    }
    return builder;
}

std::shared_ptr<Vixo::VixoKernel> ColourTest::MakeKernel(Node& node, const std::string& opType)
{
    // One 16 x 16 x 3 picture of single bytes takes 768 bytes. The same sizes go to the node and
    // to the descriptor, so the two agree.
    const std::vector<size_t> blockSizes = {768, 768};
    node.SetWorkspaceBlocks({blockSizes.begin(), blockSizes.end()});
    std::vector<void*> addrs;
    for (size_t i = 0; i < node.IoNum(); ++i) {
        addrs.push_back(node.TensorAddress(i));
    }
    // Workspace addresses follow the io addresses: a node with one input and one output gives four
    // entries, the blocks being the last two.
    for (void* block : node.WorkspaceAddrs()) {
        addrs.push_back(block);
    }
    desc_ = std::make_shared<Vixo::DynamicGraphOpsDesc>(node.TaskContext(), addrs, blockSizes);
    return Vixo::VixoKernelRegister::Instance().GetVixoKernel(opType);
}

uint32_t ColourTest::BuildArgs(Node& node, const std::string& opType)
{
    auto kernel = MakeKernel(node, opType);
    // 0xBAD marks a missing kernel, apart from the status that BuildVixoArgs returns.
    return kernel == nullptr ? 0xBADU : kernel->BuildVixoArgs(desc_);
}

uint32_t ColourTest::RunKernel(Node& node, const std::string& opType, uint32_t argsSize, uint32_t sqeSize)
{
    auto kernel = MakeKernel(node, opType);
    if (kernel == nullptr || kernel->BuildVixoArgs(desc_) != 0) {
        return 0xBADU;
    }
    // argsSize must not exceed the 204800 bytes of args_, nor sqeSize the ten entries of area_;
    // neither is checked here.
    info_ = VixoSqeInfo{area_, sqeSize, kTaskCountBefore, args_.data(), argsSize};
    return kernel->BuildCmdlistBySqeInfo(info_);
}

std::vector<std::string> ColourTest::BuiltSettings()
{
    std::vector<std::string> texts;
    auto builds = CallsOf(mpi_standin::CallKind::Build);
    // Without a recorded build the result is empty; back() on an empty vector would be undefined.
    if (!builds.empty()) {
        for (const auto& setting : builds.back().settings) {
            texts.push_back(setting.first + "=" + setting.second);
        }
    }
    return texts;
}

}  // namespace vixo_test
