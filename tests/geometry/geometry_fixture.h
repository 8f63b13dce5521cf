#ifndef VIXO_TESTS_GEOMETRY_GEOMETRY_FIXTURE_H
#define VIXO_TESTS_GEOMETRY_GEOMETRY_FIXTURE_H

// Loads the plug-in once; builds nodes of the geometry op types and runs their kernels as the
// adapter does, over the real dynamic descriptor. Every test starts from empty records and default
// scripts, and must leave no executor alive and no read-only memory behind.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device_address.h"
#include "framework/VixoKernel.h"
#include "mpi_calls.h"
#include "mpi_standin/geometry_control.h"
#include "mpi_standin/mpi_control.h"
#include "node_builder.h"
#include "qvl_vixo_mpi/sqe.h"
#include "records.h"
#include "runtime_driver.h"

namespace vixo_test {

constexpr const char* kPasteExecutor = "CropResizePaddingPasteExecutor";
constexpr const char* kSplitExecutor = "ResizeSplitExecutor";
constexpr const char* kFlipExecutor = "FlipExecutor";
constexpr const char* kWarpExecutor = "WarpAffineExecutor";

// An 8-bit RGB picture tensor of `height` x `width` in NHWC or NCHW.
TensorSpec RgbSpec(int64_t height, int64_t width, ko::Format format = ko::FORMAT_NHWC);
// A host tensor over `data`, of shape `dims`; it holds the bytes of its shape.
TensorSpec HostSpec(const void* data, std::vector<int64_t> dims, ko::DataType type);

struct KernelRun {
    uint32_t args = 0xBADU;     // BuildVixoArgs
    uint32_t cmdlist = 0xBADU;  // BuildCmdlistBySqeInfo, when the arguments were built
};

class GeometryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A node of `opType` that runs end to end with the fixture's host data as it stands (CropAndResize:
    // one box and one 448 x 224 output per four values of boxes_; ReverseV2: axis_; WarpAffineV2:
    // affine_; WarpPerspective: perspective_, to a 320 x 240 output).
    NodeBuilder NodeFor(const std::string& opType);
    // The op type's kernel from the registry over a descriptor of the node's task context.
    std::shared_ptr<Vixo::VixoKernel> MakeKernel(Node& node, const std::string& opType);
    // BuildVixoArgs, then (when it succeeded) BuildCmdlistBySqeInfo with `argsSize` bytes of buffer
    // and the first `sqeSize` bytes of area_ as the task area.
    KernelRun RunKernel(Node& node, const std::string& opType, uint32_t argsSize = 204800,
                        uint32_t sqeSize = sizeof(Vixo::Sqe) * 10);
    // Methods the executors were asked, in order.
    static std::vector<std::string> ExecutorMethods();

    static RuntimeDriver driver_;
    std::shared_ptr<Vixo::VixoOpsDesc> desc_;
    Vixo::Sqe area_[10] = {};
    std::vector<char> args_ = std::vector<char>(204800);
    VixoSqeInfo info_{};
    size_t liveBefore_ = 0;
    std::vector<float> boxes_ = {0.0F, 0.0F, 1.0F, 1.0F};
    std::vector<int32_t> boxIndex_ = {0};
    std::vector<int32_t> cropSize_ = {224, 448};
    std::string cropMethod_ = "bilinear";
    int32_t imgBox_[4] = {10, 20, 110, 220};
    int32_t imgBoxIndex_[1] = {0};
    int32_t axis_[2] = {2, 0};
    float affine_[6] = {1.0F, 0.0F, 10.0F, 0.0F, 1.0F, 20.0F};
    double perspective_[9] = {1.0, 0.0, 3.0, 0.0, 1.0, 5.0, 0.0, 0.0, 1.0};
    // Workspace block addresses MakeKernel's descriptor lists after the node's tensors, and their sizes.
    std::vector<void*> workspace_;
    std::vector<size_t> workspaceSizes_;
};

}  // namespace vixo_test

#endif
