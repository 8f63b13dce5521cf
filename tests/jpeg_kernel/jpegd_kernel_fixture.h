#ifndef VIXO_TESTS_JPEG_KERNEL_JPEGD_KERNEL_FIXTURE_H
#define VIXO_TESTS_JPEG_KERNEL_JPEGD_KERNEL_FIXTURE_H

// Loads the plug-in once; builds "DecodeJpeg" and "DecodeAndCropJpeg" nodes over real JPEGs and runs
// them through the host kernels or their kernel directly. Every test starts from empty records and
// default scripts, and must leave no crop executor alive and no read-only memory behind.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "JpegMaker.h"
#include "framework/VixoKernel.h"
#include "mpi_standin/geometry_control.h"
#include "mpi_standin/jpegd_control.h"
#include "mpi_standin/mpi_control.h"
#include "node_builder.h"
#include "qvl_vixo_mpi/sqe.h"
#include "records.h"
#include "runtime_driver.h"

namespace vixo_test {

constexpr const char* kDecodeJpeg = "DecodeJpeg";
constexpr const char* kDecodeAndCropJpeg = "DecodeAndCropJpeg";
constexpr uint32_t kRequestArgsSize = 204800;
constexpr size_t kStreamGap = 8;  // bytes between input 0's header and its JPEG bytes

// Input 0's bytes: the offset and length of the JPEG bytes, kStreamGap bytes, then the JPEG.
std::vector<uint8_t> StreamBytes(const jpegmaker::Bytes& jpeg);
// A JPEG of that sampling and size, with an Exif orientation when `orientation` is not 0.
jpegmaker::Bytes MakeJpeg(jpegmaker::Sampling sampling, int width, int height, uint16_t orientation = 0);

// The host data a node's tensors point at, and the node.
struct JpegNode {
    std::vector<uint8_t> stream;
    std::array<uint32_t, 4> crop{};  // top, left, crop height, crop width
    std::unique_ptr<Node> node;
};

struct KernelRun {
    uint32_t args = 0xBADU;     // BuildVixoArgs
    uint32_t cmdlist = 0xBADU;  // BuildCmdlistBySqeInfo, when the arguments were built
};

class JpegdKernelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A node of `opType` over the JPEG, its output an 8-bit picture of outHeight x outWidth whose
    // layout attribute 6 names ("HWC"; the output tensor is NCHW for "CHW", NHWC otherwise);
    // "DecodeAndCropJpeg" also gets the crop input.
    static NodeBuilder Builder(JpegNode& jn, const std::string& opType, int64_t outHeight, int64_t outWidth,
                               const std::string& layout = "HWC");
    static std::unique_ptr<JpegNode> MakeNode(const jpegmaker::Bytes& jpeg, const std::string& opType,
                                              int64_t outHeight, int64_t outWidth,
                                              std::array<uint32_t, 4> crop = {0, 0, 16, 16},
                                              const std::string& layout = "HWC");

    // The op type's kernel over a descriptor of the task context with device addresses of our own:
    // input i at kDeviceBase + i * kDeviceStep, then one workspace block of kBlockBytes at kBlockAddr.
    std::shared_ptr<Vixo::VixoKernel> MakeKernel(Node& node, const std::string& opType, bool withBlock = true);
    // BuildVixoArgs, then (when it succeeded) BuildCmdlistBySqeInfo over the fixture's areas.
    KernelRun RunKernel(Node& node, const std::string& opType, uint32_t argsSize = kRequestArgsSize,
                        uint32_t sqeSize = sizeof(Vixo::Sqe) * 10);

    static constexpr uintptr_t kDeviceBase = 0x40000000;
    static constexpr uintptr_t kDeviceStep = 0x1000000;
    static constexpr uintptr_t kBlockAddr = 0x7A000000;
    static constexpr size_t kBlockBytes = 1 << 20;  // room for every picture these tests decode

    static RuntimeDriver driver_;
    std::shared_ptr<Vixo::VixoOpsDesc> desc_;
    Vixo::Sqe area_[10] = {};
    std::vector<char> args_ = std::vector<char>(kRequestArgsSize + 16);
    VixoSqeInfo info_{};
    size_t liveBefore_ = 0;
};

}  // namespace vixo_test

#endif
