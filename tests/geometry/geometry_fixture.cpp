/*
 * Describes a runnable node for each geometry op type, takes the op's kernel through its two build
 * steps, and checks after each test that nothing was left alive. NodeFor turns the fixture's host
 * arrays into tensors and attributes, MakeKernel wraps the built node in a descriptor kept in
 * desc_, and RunKernel goes on to the command list only when the arguments step returned 0. Host
 * tensors point straight at fixture members, so a test sets boxes_ or cropSize_ before it calls
 * NodeFor and does not resize them afterwards.
 */
#include "geometry_fixture.h"

#include "framework/DynamicGraphOpsDesc.h"
#include "framework/VixoKernelRegister.h"

namespace vixo_test {

RuntimeDriver GeometryTest::driver_;

TensorSpec RgbSpec(int64_t height, int64_t width, ko::Format format)
{
    TensorSpec tensorSpec;
    // Any format but NCHW gets the channels-last shape: RgbSpec(480, 640) is {1, 480, 640, 3}, and
    // with FORMAT_NCHW it is {1, 3, 480, 640}.
    tensorSpec.dims = format == ko::FORMAT_NCHW ? std::vector<int64_t>{1, 3, height, width}
                                                : std::vector<int64_t>{1, height, width, 3};
    tensorSpec.format = format;
    return tensorSpec;
}

TensorSpec HostSpec(const void* data, std::vector<int64_t> dims, ko::DataType type)
{
    TensorSpec tensorSpec;
    tensorSpec.dims = std::move(dims);
    tensorSpec.format = ko::FORMAT_ND;
    tensorSpec.dataType = type;
    // The spec keeps the pointer, not a copy, so the array must outlive the node built from it.
    tensorSpec.address = const_cast<void*>(data);
    return tensorSpec;
}

void GeometryTest::SetUpTestSuite()
{
    std::string error;
    // gtest calls this once for each suite derived from the fixture, and every call works on the
    // same static driver_.
    ASSERT_TRUE(driver_.Load(RuntimeDriver::DefaultPluginPath(), &error)) << error;
}

void GeometryTest::SetUp()
{
    ClearRecorded();
    velmarlog::SetEnabledLevel(DLOG_DEBUG);
    // TearDown compares with this baseline, not with zero, so memory that was live before the test
    // is not charged to it.
    liveBefore_ = mpi_standin::LiveReadOnlyMem();
}

void GeometryTest::TearDown()
{
    // A test may make any number of executors as long as each is destroyed by now. Kernels held in
    // the test body's locals are already gone, while desc_ is a member and still exists.
    for (const char* executor : {kPasteExecutor, kSplitExecutor, kFlipExecutor, kWarpExecutor}) {
        EXPECT_EQ(mpi_standin::ExecutorsMade(executor), mpi_standin::ExecutorsDestroyed(executor))
            << executor << " left alive";
    }
    mpi_standin::Reset();
    EXPECT_EQ(mpi_standin::LiveReadOnlyMem(), liveBefore_) << "read-only memory leaked";
}

NodeBuilder GeometryTest::NodeFor(const std::string& opType)
{
    NodeBuilder builder(opType);
    if (opType == "Crop") {
        builder.Input(RgbSpec(480, 640)).Input(RgbSpec(224, 448)).Output(RgbSpec(224, 448)).IntAttr(2).ListIntAttr({100, 200});
    } else if (opType == "CropAndResize" || opType == "CropAndResizeV2") {
        // Four floats make a box, so eight values give shape {2, 4} and two outputs; a trailing
        // partial box is dropped by the division.
        const int64_t boxes = static_cast<int64_t>(boxes_.size() / 4);
        builder.Input(RgbSpec(1080, 1920))
            .Input(HostSpec(boxes_.data(), {boxes, 4}, ko::DT_FLOAT))
            .Input(HostSpec(boxIndex_.data(), {static_cast<int64_t>(boxIndex_.size())}, ko::DT_INT32))
            .Input(HostSpec(cropSize_.data(), {static_cast<int64_t>(cropSize_.size() / 2), 2}, ko::DT_INT32));
        for (int64_t i = 0; i < boxes; ++i) {
            builder.Output(RgbSpec(224, 448));
        }
        builder.FloatAttr(0.0F).StringAttr(cropMethod_);
    } else if (opType == "ImgCrop") {
        // The output follows from imgBox_: 110 - 10 = 100 wide and 220 - 20 = 200 high.
        builder.Input(RgbSpec(480, 640))
            .Input(HostSpec(imgBox_, {4}, ko::DT_INT32))
            .Input(HostSpec(imgBoxIndex_, {1}, ko::DT_INT32))
            .Output(RgbSpec(200, 100))
            .StringAttr("HWC");
    } else if (opType == "ReverseV2") {
        builder.Input(RgbSpec(480, 640)).Input(HostSpec(axis_, {2}, ko::DT_INT32)).Output(RgbSpec(480, 640));
    } else if (opType == "Rotate") {
        builder.Input(RgbSpec(480, 640)).Output(RgbSpec(480, 640));
        builder.FloatAttr(90.0F).ListIntAttr({}).BoolAttr(false).StringAttr("bilinear").StringAttr("constant").FloatAttr(0.0F);
    } else if (opType == "WarpAffineV2") {
        builder.Input(RgbSpec(480, 640)).Input(HostSpec(affine_, {2, 3}, ko::DT_FLOAT)).Output(RgbSpec(480, 640));
        builder.StringAttr("bilinear").StringAttr("constant").FloatAttr(0.0F);
    } else if (opType == "WarpPerspective") {
        builder.Input(RgbSpec(480, 640)).Input(HostSpec(perspective_, {3, 3}, ko::DT_DOUBLE)).Output(RgbSpec(240, 320));
        // Attributes are numbered in call order and an absent one still takes its index, so
        // "bilinear" is attribute 2, the border mode 3 and "HWC" 5.
        builder.AbsentAttr().AbsentAttr().StringAttr("bilinear").StringAttr("BORDER_REPLICATE").AbsentAttr().StringAttr("HWC");
    } else if (opType == "PadV3D") {
        // Each pair pads one NHWC dimension: 224 + 1 + 2 = 227 high and 224 + 3 + 4 = 231 wide.
        builder.Input(RgbSpec(224, 224)).Output(RgbSpec(227, 231));
        builder.ListListIntAttr({{0, 0}, {1, 2}, {3, 4}, {0, 0}}).IntAttr(7).StringAttr("constant");
    } else {
        // The resize family; "Resize" reads attribute 4, "ResizeV2" attribute 0.
        builder.Input(RgbSpec(480, 640)).Output(RgbSpec(240, 320));
        // Any other op type that lands here, a misspelt one included, gets no attributes.
        if (opType == "Resize") {
            builder.AbsentAttr().AbsentAttr().AbsentAttr().AbsentAttr().StringAttr("linear");
        } else if (opType == "ResizeV2") {
            builder.StringAttr("bilinear");
        }
    }
    return builder;
}

std::shared_ptr<Vixo::VixoKernel> GeometryTest::MakeKernel(Node& node, const std::string& opType)
{
    std::vector<void*> addrs;
    for (size_t i = 0; i < node.IoNum(); ++i) {
        addrs.push_back(node.TensorAddress(i));
    }
    addrs.insert(addrs.end(), workspace_.begin(), workspace_.end());
    // Held in a member so that it outlives this call; a second MakeKernel replaces it. The node
    // must stay alive while the descriptor is in use.
    desc_ = std::make_shared<Vixo::DynamicGraphOpsDesc>(node.TaskContext(), addrs, workspaceSizes_);
    return Vixo::VixoKernelRegister::Instance().GetVixoKernel(opType);
}

KernelRun GeometryTest::RunKernel(Node& node, const std::string& opType, uint32_t argsSize, uint32_t sqeSize)
{
    KernelRun run;
    auto kernel = MakeKernel(node, opType);
    if (kernel == nullptr) {
        // Both results keep 0xBAD, which matches neither success (0) nor refusal (0xFFFFFFFF).
        return run;
    }
    run.args = kernel->BuildVixoArgs(desc_);
    if (run.args == 0) {
        // The sizes are passed on unchecked, so argsSize may not exceed the 204800 bytes of args_,
        // nor sqeSize the ten entries of area_.
        info_ = VixoSqeInfo{area_, sqeSize, 1, args_.data(), argsSize};
        run.cmdlist = kernel->BuildCmdlistBySqeInfo(info_);
    }
    return run;
}

std::vector<std::string> GeometryTest::ExecutorMethods()
{
    std::vector<std::string> methods;
    for (const auto& call : mpi_standin::GeometryCalls()) {
        methods.push_back(call.method);
    }
    return methods;
}

}  // namespace vixo_test
