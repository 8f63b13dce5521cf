// The tensor behind every picture the descriptor makes must hold the picture's bytes, as far as
// its layout spells them out (NCHW, NHWC and FORMAT_ND read as one of them): the device reads or
// writes that many bytes at the tensor's address.

#include "framework/DynamicGraphOpsDesc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "node_builder.h"
#include "record_match.h"
#include "records.h"
#include "tensor_forms.h"

namespace {

using vixo_test::Addr;
using vixo_test::NodeBuilder;
using vixo_test::Tensor;
using vixo_test::TensorSpec;
using vixo_test::Word;

struct HeldRow {
    const char* name;
    TensorSpec tensor;
    // The picture's bytes and the tensor's, when the tensor falls short; 0 and 0 when it holds it.
    uint32_t pictureBytes;
    uint64_t heldBytes;
    const char* size;  // "WxH" of the picture
};

class PictureHeld : public ::testing::TestWithParam<HeldRow> {
protected:
    void SetUp() override { vixo_test::ClearRecorded(); }
};

// The same tensor as input 0 and output 0: each picture is refused naming its own tensor, before
// its address is taken.
TEST_P(PictureHeld, ATensorThatFallsShortOfItsPictureIsRefusedNamingIt)
{
    const HeldRow& row = GetParam();
    auto node = NodeBuilder("PicOp").Input(row.tensor).Output(row.tensor).Build();
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), {Addr(0x100), Addr(0x200)});
    for (bool input : {true, false}) {
        SCOPED_TRACE(input ? "input" : "output");
        vixo_test::ClearRecorded();
        zu_imc_pic_info pic{};
        const uint32_t result = input ? desc.GetSrcPicInfo(pic) : desc.GetDstPicInfo(pic);
        if (row.pictureBytes == 0) {
            EXPECT_EQ(result, 0U) << ::testing::PrintToString(vixo_test::ReportLines());
            continue;
        }
        EXPECT_EQ(result, 0xFFFFFFFFU);
        EXPECT_EQ(pic.picture_address, nullptr);
        const std::string role = input ? "input" : "output";
        EXPECT_EQ(vixo_test::ReportLines(),
                  (std::vector<std::string>{"EN0001 value=" + std::to_string(row.pictureBytes) + " param=" + role +
                                                "0Tensor reason=The " + row.size + " picture of " +
                                                std::to_string(row.pictureBytes) + " bytes does not fit the " +
                                                std::to_string(row.heldBytes) + " bytes of " + role + " 0's tensor.",
                                            "EN9999 GetPicShapeInfo Fail."}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tensors, PictureHeld,
    ::testing::Values(
        HeldRow{"EmptyBatch", Tensor({0, 48, 64, 3}, ko::FORMAT_NHWC, ko::DT_UINT8), 9216, 0, "64x48"},
        HeldRow{"OneChannelDescribedAsThree", Tensor({1, 48, 64, 1}, ko::FORMAT_NHWC, ko::DT_UINT8), 9216, 3072,
                "64x48"},
        HeldRow{"NoChannel", Tensor({1, 48, 64, 0}, ko::FORMAT_NHWC, ko::DT_UINT8), 9216, 0, "64x48"},
        HeldRow{"ThreeDimensionsOneChannel", Tensor({48, 64, 1}, ko::FORMAT_NHWC, ko::DT_UINT8), 9216, 3072, "64x48"},
        HeldRow{"PlanarOnePlane", Tensor({1, 1, 48, 64}, ko::FORMAT_NCHW, ko::DT_UINT8), 9216, 3072, "64x48"},
        HeldRow{"FloatOneChannel", Tensor({1, 48, 64, 1}, ko::FORMAT_NHWC, ko::DT_FLOAT), 36864, 12288, "64x48"},
        HeldRow{"NdReadAsNhwc", Tensor({1, 48, 64, 1}, ko::FORMAT_ND, ko::DT_UINT8), 9216, 3072, "64x48"},
        HeldRow{"SubFormatBitsStillNhwc", Tensor({1, 48, 64, 1}, Word(1, 1), ko::DT_UINT8), 9216, 3072, "64x48"},
        // Shapes that hold their picture.
        HeldRow{"ExactlyHeld", Tensor({1, 48, 64, 3}, ko::FORMAT_NHWC, ko::DT_UINT8), 0, 0, ""},
        HeldRow{"BatchOfTwo", Tensor({2, 48, 64, 3}, ko::FORMAT_NHWC, ko::DT_UINT8), 0, 0, ""},
        HeldRow{"PaddedStorage", Tensor({1, 48, 64, 3}, ko::FORMAT_NHWC, ko::DT_UINT8, {1, 48, 80, 3}), 0, 0, ""},
        HeldRow{"PlanarHalfFloat", Tensor({1, 3, 4, 6}, ko::FORMAT_NCHW, ko::DT_FLOAT16), 0, 0, ""},
        HeldRow{"ThreeDimensions", Tensor({3, 4, 6}, ko::FORMAT_NCHW, ko::DT_FLOAT), 0, 0, ""},
        // A YUV tensor of 1 x 480 x 640 x 1 describes a 640 x 480 semi-planar picture by convention.
        HeldRow{"YuvConvention", Tensor({1, 480, 640, 1}, Word(45, 1), ko::DT_UINT8), 0, 0, ""}),
    [](const ::testing::TestParamInfo<HeldRow>& info) { return std::string(info.param.name); });

class PictureHeldByAttr : public ::testing::Test {
protected:
    void SetUp() override { vixo_test::ClearRecorded(); }
};

// A layout named by an attribute over an ND tensor is checked the same way, on the workspace road
// (no address) as on the task road.
TEST_F(PictureHeldByAttr, TheAttributesLayoutIsHeldAgainstTheTensor)
{
    auto node = NodeBuilder("PicOp")
                    .Input(Tensor({1, 48, 64, 1}, ko::FORMAT_ND, ko::DT_UINT8))
                    .Output(Tensor({1, 48, 64, 3}, ko::FORMAT_ND, ko::DT_UINT8))
                    .StringAttr("HWC")
                    .Build();
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), {Addr(0x100), Addr(0x200)});
    zu_imc_pic_info pic{};
    EXPECT_EQ(desc.GetOpPicInfoByAttr(pic, false, 0), 0U);
    EXPECT_EQ(desc.GetOpPicInfoByAttr(pic, true, 0), 0xFFFFFFFFU);
    EXPECT_EQ(desc.GetOpPicShapeInfoByAttr(pic, true, 0, 0), 0xFFFFFFFFU);
    const std::string refusal = "EN0001 value=9216 param=input0Tensor reason=The 64x48 picture of 9216 bytes does not "
                                "fit the 3072 bytes of input 0's tensor.";
    EXPECT_EQ(vixo_test::ReportLines(), (std::vector<std::string>{refusal, "EN9999 GetPicShapeInfo Fail.", refusal}));
}

// A kernel that rewrites its destination takes the output's picture unchecked and checks the
// picture it finally hands over; inputs are always checked.
TEST_F(PictureHeldByAttr, OutputChecksLeftToTheKernelAreItsToMake)
{
    const TensorSpec grey = Tensor({1, 48, 64, 1}, ko::FORMAT_NHWC, ko::DT_UINT8);
    auto node = NodeBuilder("PicOp").Input(grey).Output(grey).Build();
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), {Addr(0x100), Addr(0x200)});
    zu_imc_pic_info pic{};
    desc.LeaveOutputHeldChecksToKernel(true);
    ASSERT_EQ(desc.GetDstPicInfo(pic), 0U);
    EXPECT_EQ(pic.picture_buffer_size, 9216U);
    EXPECT_EQ(desc.GetSrcPicInfo(pic), 0xFFFFFFFFU);
    EXPECT_EQ(desc.CheckTensorHoldsPic(pic, false, 0, Vixo::PIC_FORMAT_OF_TENSOR), 0xFFFFFFFFU);
    pic.picture_buffer_size = 3072;
    EXPECT_EQ(desc.CheckTensorHoldsPic(pic, false, 0, Vixo::PIC_FORMAT_OF_TENSOR), 0U);
    desc.LeaveOutputHeldChecksToKernel(false);
    EXPECT_EQ(desc.GetDstPicInfo(pic), 0xFFFFFFFFU);
}

}  // namespace
