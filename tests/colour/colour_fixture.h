#ifndef VIXO_TESTS_COLOUR_COLOUR_FIXTURE_H
#define VIXO_TESTS_COLOUR_COLOUR_FIXTURE_H

// Loads the plug-in once and builds nodes of the colour and filter op types with host data in
// their configuration inputs, or static op descriptions as an outside caller holding a compiled
// graph makes them. Every test starts from empty records and default scripts and must leave no
// read-only memory behind.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device_address.h"
#include "framework/VixoKernel.h"
#include "ko/op_desc.h"
#include "mpi_calls.h"
#include "mpi_standin/mpi_control.h"
#include "qvl_vixo_mpi/imc_types.h"
#include "qvl_vixo_mpi/sqe.h"
#include "node_builder.h"
#include "records.h"
#include "runtime_driver.h"

namespace vixo_test {

// A picture tensor of 16 x 16 RGB pixels (format 12).
TensorSpec PictureSpec(ko::Format format = ko::FORMAT_NHWC, ko::DataType type = ko::DT_UINT8);
// A host tensor over `data` of `bytes` bytes described as `count` elements of `type`.
TensorSpec HostSpec(const void* data, int64_t count, ko::DataType type = ko::DT_FLOAT);

// The base name of the source file of the kernel that serves `opType`.
std::string KernelSourceOf(const std::string& opType);

// A picture's fields in record order: address, size, width, height, width stride, height stride, format.
inline std::vector<uint64_t> Fields(const zu_imc_pic_info& p)
{
    return {reinterpret_cast<uintptr_t>(p.picture_address), p.picture_buffer_size, p.picture_width,
            p.picture_height, p.picture_width_stride, p.picture_height_stride, p.picture_format};
}

// A static tensor description of an RGB picture, channels last unless `format` is NCHW.
inline ko::KoTensorDesc RgbTensor(int64_t height, int64_t width, ko::Format format = ko::FORMAT_NHWC)
{
    std::vector<int64_t> dims = format == ko::FORMAT_NCHW ? std::vector<int64_t>{1, 3, height, width}
                                                          : std::vector<int64_t>{1, height, width, 3};
    return ko::KoTensorDesc(ko::KoShape(dims), format, ko::DT_UINT8);
}

inline std::shared_ptr<ko::OpDesc> StaticOp(const std::string& type, const std::vector<ko::KoTensorDesc>& inputs,
                                            const std::vector<ko::KoTensorDesc>& outputs)
{
    auto op = std::make_shared<ko::OpDesc>(type + "_node", type);
    for (const auto& t : inputs) {
        op->AddInputDesc(t);
    }
    for (const auto& t : outputs) {
        op->AddOutputDesc(t);
    }
    return op;
}

// The task count a kernel run directly starts with: not 1, so that a kernel that sets it shows it.
constexpr uint32_t kTaskCountBefore = 4;

class ColourTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A node of `opType` that runs end to end: pictures, configuration inputs holding the values
    // kept in this fixture, and the attributes the op type reads.
    NodeBuilder NodeFor(const std::string& opType);
    // Setter texts of the last build call, "Setter=values" each.
    static std::vector<std::string> BuiltSettings();

    // The op type's kernel made by the registry and run as the adapter runs it, over a descriptor of
    // the node's task context with its io addresses and two 768-byte workspace blocks.
    std::shared_ptr<Vixo::VixoKernel> MakeKernel(Node& node, const std::string& opType);
    uint32_t BuildArgs(Node& node, const std::string& opType);
    // BuildVixoArgs, then BuildCmdlistBySqeInfo with an argument buffer of `argsSize` bytes, the first
    // `sqeSize` bytes of area_ as the task area and the task count kTaskCountBefore.
    uint32_t RunKernel(Node& node, const std::string& opType, uint32_t argsSize,
                       uint32_t sqeSize = sizeof(Vixo::Sqe) * 10);

    static RuntimeDriver driver_;
    std::shared_ptr<Vixo::VixoOpsDesc> desc_;
    Vixo::Sqe area_[10] = {};
    std::vector<char> args_ = std::vector<char>(204800);
    VixoSqeInfo info_{};
    float scalar_[2] = {0.5F, 7.0F};
    float mean3_[3] = {0.5F, 0.25F, 0.125F};
    float variance3_[3] = {4.0F, 9.0F, 16.0F};
    float factor_[1] = {2.0F};
    size_t liveBefore_ = 0;
};

}  // namespace vixo_test

#endif
