// The tensor behind every picture the descriptor makes must hold the picture's bytes, as far as
// its layout spells them out (NCHW, NHWC and FORMAT_ND read as one of them): the device reads or
// writes that many bytes at the tensor's address.

#include "framework/DynamicGraphOpsDesc.h"

#include <string>
#include <vector>

#include "descriptor_fixture.h"
#include "record_match.h"

namespace vixo_test {
namespace {

struct HeldRow {
    const char* name;
    TensorSpec tensor;
    // The picture's bytes and the tensor's, when the tensor falls short; 0 and 0 when it holds it.
    uint32_t pictureBytes;
    uint64_t heldBytes;
    const char* size;  // "WxH" of the picture
};

using PictureHeld = RecordsClearedWithParam<HeldRow>;

// The same tensor as input 0 and output 0: each picture is refused naming its own tensor, before
// its address is taken.
TEST_P(PictureHeld, ATensorThatFallsShortOfItsPictureIsRefusedNamingIt)
{
    const HeldRow& row = GetParam();
    ForEachRole(row.tensor, [&row](bool input, uint32_t result, const zu_imc_pic_info& pic) {
        if (row.pictureBytes == 0) {
            EXPECT_EQ(result, 0U) << ::testing::PrintToString(ReportLines());
            return;
        }
        const std::string role = input ? "input" : "output";
        ExpectRefusedBeforeAddress(
            result, pic,
            "EN0001 value=" + std::to_string(row.pictureBytes) + " param=" + role + "0Tensor reason=The " + row.size +
                " picture of " + std::to_string(row.pictureBytes) + " bytes does not fit the " +
                std::to_string(row.heldBytes) + " bytes of " + role + " 0's tensor.");
    });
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

using PictureHeldByAttr = RecordsCleared;

// A layout named by an attribute over an ND tensor is checked the same way, on the workspace road
// (no address) as on the task road.
TEST_F(PictureHeldByAttr, TheAttributesLayoutIsHeldAgainstTheTensor)
{
    ExpectInputRefusedInAttrLayout(Tensor({1, 48, 64, 1}, ko::FORMAT_ND, ko::DT_UINT8),
                                   Tensor({1, 48, 64, 3}, ko::FORMAT_ND, ko::DT_UINT8), "HWC",
                                   "EN0001 value=9216 param=input0Tensor reason=The 64x48 picture of 9216 bytes does "
                                   "not fit the 3072 bytes of input 0's tensor.");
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
}  // namespace vixo_test
