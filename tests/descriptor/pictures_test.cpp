/*
 * Runs Vixo::DynamicGraphOpsDesc on small hand-built nodes and compares the picture record it
 * fills with fixed numbers. A table covers tensor layouts in both roles, single tests cover where
 * format and address come from, and a last group lets a string attribute name the layout. Shape
 * fields are filled before the address is looked up, so some tests read a half-filled picture
 * after a refusal. Error lines are compared as one ordered list, the specific cause ahead of the
 * caller's EN9999 line.
 */
#include "framework/DynamicGraphOpsDesc.h"

#include <string>
#include <vector>

#include "descriptor_fixture.h"

namespace vixo_test {
namespace {

// The picture expected from one tensor. Width and height are pixels of the origin shape, while
// widthStride is bytes of a storage row: 640 pixels of 3 uint8 channels give 1920, and 6 planar
// floats give 24.
struct PicCase {
    const char* name;
    TensorSpec tensor;
    uint32_t format;
    uint32_t width;
    uint32_t height;
    uint32_t widthStride;
    uint32_t heightStride;
    uint32_t size;
};

using PictureFromTensor = RecordsClearedWithParam<PicCase>;

TEST_P(PictureFromTensor, SourceAndDestinationPictures)
{
    const PicCase& c = GetParam();
    ForEachRole(c.tensor, [&c](bool isInput, uint32_t result, const zu_imc_pic_info& pic) {
        EXPECT_EQ(result, 0U);
        EXPECT_EQ(static_cast<uint32_t>(pic.picture_format), c.format);
        EXPECT_EQ(pic.picture_width, c.width);
        EXPECT_EQ(pic.picture_height, c.height);
        EXPECT_EQ(pic.picture_width_stride, c.widthStride);
        EXPECT_EQ(pic.picture_height_stride, c.heightStride);
        EXPECT_EQ(pic.picture_buffer_size, c.size);
        // Addresses are listed inputs first, so the output behind a single input takes the second
        // entry.
        EXPECT_EQ(pic.picture_address, isInput ? Addr(0x100) : Addr(0x200));
        EXPECT_TRUE(ReportLines().empty());
    });
}

// Size is widthStride * heightStride for packed rows and three times that for planar ones:
// NchwFloat32 has 24 * 4 * 3 = 288. YUV sub-format 1 adds half a plane, 6 * 4 * 3 / 2 = 36, and
// sub-format 3 a full one, 48. NhwcPaddedWidth keeps its origin width 640 but takes the stride
// from storage, 656 * 3 = 1968. Sub-format 13 picks the pixel format by data type, whereas
// YuvSubFormatForcesUint8 is DT_FLOAT and still has one byte per pixel.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PictureFromTensor,
    ::testing::Values(
        PicCase{"NhwcUint8", Tensor({1, 480, 640, 3}, ko::FORMAT_NHWC, ko::DT_UINT8), 12, 640, 480, 1920, 480, 921600},
        PicCase{"NhwcPaddedWidth", Tensor({1, 480, 640, 3}, ko::FORMAT_NHWC, ko::DT_UINT8, {1, 480, 656, 3}), 12, 640,
                480, 1968, 480, 3 * 656 * 480},
        PicCase{"NhwcFloat16", Tensor({1, 4, 6, 3}, ko::FORMAT_NHWC, ko::DT_FLOAT16), 1010, 6, 4, 36, 4, 144},
        PicCase{"NhwcThreeDims", Tensor({4, 6, 3}, ko::FORMAT_NHWC, ko::DT_UINT8), 12, 6, 4, 18, 4, 72},
        PicCase{"NchwFloat32", Tensor({1, 3, 4, 6}, ko::FORMAT_NCHW, ko::DT_FLOAT), 1006, 6, 4, 24, 4, 288},
        PicCase{"NchwThreeDims", Tensor({3, 4, 6}, ko::FORMAT_NCHW, ko::DT_FLOAT), 1006, 6, 4, 24, 4, 288},
        PicCase{"NchwUint8", Tensor({1, 3, 4, 6}, ko::FORMAT_NCHW, ko::DT_UINT8), 69, 6, 4, 6, 4, 72},
        PicCase{"NdSettledAsNhwc", Tensor({1, 480, 640, 3}, ko::FORMAT_ND, ko::DT_UINT8), 12, 640, 480, 1920, 480,
                921600},
        PicCase{"NdSettledAsNchw", Tensor({1, 3, 4, 6}, ko::FORMAT_ND, ko::DT_UINT8), 69, 6, 4, 6, 4, 72},
        PicCase{"NhwcHighBitsIgnored", Tensor({1, 4, 6, 3}, Word(1, 0x1205), ko::DT_UINT8), 12, 6, 4, 18, 4, 72},
        PicCase{"YuvSemiplanar420", Tensor({1, 4, 6, 1}, Word(45, 1), ko::DT_UINT8), 1, 6, 4, 6, 4, 36},
        PicCase{"YuvSubFormatForcesUint8", Tensor({1, 4, 6, 1}, Word(45, 3), ko::DT_FLOAT), 3, 6, 4, 6, 4, 48},
        PicCase{"YuvSecondPrimaryFallsBack", Tensor({1, 4, 6, 1}, Word(46, 1), ko::DT_FLOAT), 1, 6, 4, 6, 4, 36},
        PicCase{"YuvSecondPrimaryOwnRow9", Tensor({1, 4, 6, 1}, Word(46, 9), ko::DT_UINT8), 7, 6, 4, 12, 4, 48},
        PicCase{"YuvSecondPrimaryOwnRow10", Tensor({1, 4, 6, 1}, Word(46, 10), ko::DT_UINT8), 9, 6, 4, 12, 4, 48},
        PicCase{"SingleChannelFloat", Tensor({1, 4, 6, 1}, Word(45, 13), ko::DT_FLOAT), 138, 6, 4, 24, 4, 96},
        PicCase{"SingleChannelUint8", Tensor({1, 4, 6, 1}, Word(45, 13), ko::DT_UINT8), 0, 6, 4, 6, 4, 24},
        PicCase{"SingleChannelInt8", Tensor({1, 4, 6, 1}, Word(45, 13), ko::DT_INT8), 133, 6, 4, 6, 4, 24},
        PicCase{"SingleChannelDouble", Tensor({1, 4, 6, 1}, Word(46, 13), ko::DT_DOUBLE), 139, 6, 4, 48, 4, 192}),
    [](const ::testing::TestParamInfo<PicCase>& info) { return std::string(info.param.name); });

using PictureRoad = RecordsCleared;

TEST_F(PictureRoad, DescriptionNotTensorValueGivesFormatAndType)
{
    // The picture follows the compute-node info; the tensor in the slot may say otherwise.
    TensorSpec tensorSpec = Tensor({1, 3, 4, 6}, ko::FORMAT_NCHW, ko::DT_FLOAT);
    // Had the slot's NHWC and uint8 been used, the format could not be 1006, which the table pairs
    // with NCHW float.
    tensorSpec.tensorFormat = ko::FORMAT_NHWC;
    tensorSpec.tensorDataType = ko::DT_UINT8;
    auto node = NodeBuilder("PicOp").Input(tensorSpec).Build();
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), {Addr(0x100)});
    zu_imc_pic_info pic{};
    ASSERT_EQ(desc.GetSrcPicInfo(pic), 0U);
    EXPECT_EQ(static_cast<uint32_t>(pic.picture_format), 1006U);
}

// With two inputs the first output has index 2, in the tensor slots and in the address list alike.
// The three pictures differ in size, so a read from the wrong slot shows in the width and height
// too.
TEST_F(PictureRoad, DestinationOfATwoInputNodeReadsSlotAndEntryTwo)
{
    auto node = NodeBuilder("PicOp")
                    .Input({{1, 4, 4, 3}})
                    .Input({{1, 8, 8, 3}})
                    .Output({{1, 6, 10, 3}})
                    .Build();
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), {Addr(0x100), Addr(0x200), Addr(0x300)});
    zu_imc_pic_info pic{};
    ASSERT_EQ(desc.GetDstPicInfo(pic), 0U);
    EXPECT_EQ(pic.picture_width, 10U);
    EXPECT_EQ(pic.picture_height, 6U);
    EXPECT_EQ(pic.picture_address, Addr(0x300));
}

// The output's index, 2 + 0, is not below the list size 2, so its address lookup fails, while the
// source needs entry 0 and succeeds.
TEST_F(PictureRoad, AddressListWithInputsOnlyFailsTheDestinationAfterItsShape)
{
    auto node = NodeBuilder("PicOp").Input({{1, 4, 4, 3}}).Input({{1, 4, 4, 3}}).Output({{1, 6, 10, 3}}).Build();
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), {Addr(0x100), Addr(0x200)});
    zu_imc_pic_info src{};
    EXPECT_EQ(desc.GetSrcPicInfo(src), 0U);
    zu_imc_pic_info dst{};
    // A marker: the failed call must leave this field unchanged.
    dst.picture_address = Addr(0x77);
    EXPECT_EQ(desc.GetDstPicInfo(dst), 0xFFFFFFFFU);
    EXPECT_EQ(dst.picture_width, 10U);
    // Already computed when the address fails: 10 pixels * 3 channels * 6 rows = 180 bytes.
    EXPECT_EQ(dst.picture_buffer_size, 180U);
    EXPECT_EQ(dst.picture_address, Addr(0x77));
    EXPECT_EQ(ReportLines(),
              (std::vector<std::string>{"EN0001 value=2 param=Size of ioAddrs reason=ioAddrs size [2] is less than "
                                        "firstOutIndex + picIdx [2], Can't obtain output pic addr.",
                                        "EN9999 GetPicAddrInfo Fail."}));
}

// Without an address list its size is 0, so even picture index 0 is refused, but the width is set
// by then.
TEST_F(PictureRoad, ContextOnlyDescriptorFillsTheShapeThenRefusesTheAddress)
{
    auto node = NodeBuilder("PicOp").Input({{1, 4, 6, 3}}).Output({{1, 4, 6, 3}}).Build();
    Vixo::DynamicGraphOpsDesc desc(node->WorkspaceContext());
    zu_imc_pic_info pic{};
    EXPECT_EQ(desc.GetSrcPicInfo(pic), 0xFFFFFFFFU);
    EXPECT_EQ(pic.picture_width, 6U);
    EXPECT_EQ(ReportLines(),
              (std::vector<std::string>{
                  "EN0001 value=0 param=picIdx reason=picIdx [0] >= ioAddrs size [0], Can't obtain input pic addr.",
                  "EN9999 GetPicAddrInfo Fail."}));
}

// The bounds check concerns the list size and not the entry, so a null inside the list still
// counts as success. The marker address proves that the null was written.
TEST_F(PictureRoad, NullAddressEntryIsPassedOn)
{
    auto node = NodeBuilder("PicOp").Input({{1, 4, 6, 3}}).Build();
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), {nullptr});
    zu_imc_pic_info pic{};
    pic.picture_address = Addr(0x77);
    EXPECT_EQ(desc.GetSrcPicInfo(pic), 0U);
    EXPECT_EQ(pic.picture_address, nullptr);
}

TEST_F(PictureRoad, DebugRecordsTellTheKeyTheLayoutAndTheFirstOutput)
{
    velmarlog::SetEnabledLevel(DLOG_DEBUG);
    auto node = NodeBuilder("PicOp").Input({{1, 4, 4, 3}}).Output(Tensor({1, 480, 640, 3}, Word(1, 7), ko::DT_UINT8)).Build();
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), {Addr(0x100), Addr(0x200)});
    zu_imc_pic_info pic{};
    ASSERT_EQ(desc.GetDstPicInfo(pic), 0U);
    // 1793 is the format word 1 + 7 * 256, and the record gives its sub-format as 0 for this NHWC
    // tensor. The stride logged here is still 640 pixels, not the 1920 bytes the table expects for
    // this shape. The first output index is 1 because the node has one input.
    for (const char* text : {"only FORMAT_ND need to infer", "pic koFmt: 1793, picPriFmt: 1, picSubFmt: 0, picDataType: 4, .\n",
                             "Get pic format: 12  w: 640 w_stride: 640, h: 480 h_stride: 480\n",
                             "First ouput index: 1\n"}) {
        EXPECT_EQ(LogsEndingWith(text, DLOG_DEBUG).size(), 1U) << text;
    }

    // A pixel format without a buffer layout gets size 0 and says so.
    pic.picture_format = static_cast<zu_pixel_format>(18);
    // An odd value, so that the check below can tell the stride was left alone.
    pic.picture_width_stride = 7;
    EXPECT_EQ(desc.ConfigureBufferSize(pic), 0U);
    EXPECT_EQ(pic.picture_buffer_size, 0U);
    EXPECT_EQ(pic.picture_width_stride, 7U);
    EXPECT_EQ(LogsEndingWith("Format is 18 when ConfigureBufferSize", DLOG_DEBUG).size(), 1U);
}

class PictureByAttr : public RecordsCleared {
protected:
    // An ND tensor that inference alone would settle as NCHW.
    std::unique_ptr<Node> Build(const std::string& layout)
    {
        return NodeBuilder("PicOp")
            .Input(Tensor({1, 3, 4, 6}, ko::FORMAT_ND, ko::DT_UINT8))
            .Input(Tensor({1, 5, 7, 3}, ko::FORMAT_ND, ko::DT_UINT8))
            .Output(Tensor({1, 3, 4, 6}, ko::FORMAT_ND, ko::DT_UINT8))
            .StringAttr(layout)
            .Build();
    }
};

// Under HWC the dims {1, 3, 4, 6} mean 3 rows of 4 pixels, under CHW 4 rows of 6. The bool chooses
// the role: false reaches the output's address, true the input's.
TEST_F(PictureByAttr, LayoutTextReplacesTheTensorFormat)
{
    auto hwc = Build("HWC");
    Vixo::DynamicGraphOpsDesc desc(hwc->TaskContext(), {Addr(0x100), Addr(0x200), Addr(0x300)});
    zu_imc_pic_info pic{};
    ASSERT_EQ(desc.GetOpPicInfoByAttr(pic, false, 0), 0U);
    EXPECT_EQ(static_cast<uint32_t>(pic.picture_format), 12U);
    EXPECT_EQ(pic.picture_width, 4U);
    EXPECT_EQ(pic.picture_height, 3U);
    EXPECT_EQ(pic.picture_address, Addr(0x300));

    auto chw = Build("CHW");
    Vixo::DynamicGraphOpsDesc chwDesc(chw->TaskContext(), {Addr(0x100), Addr(0x200), Addr(0x300)});
    ASSERT_EQ(chwDesc.GetOpPicInfoByAttr(pic, true, 0), 0U);
    EXPECT_EQ(static_cast<uint32_t>(pic.picture_format), 69U);
    EXPECT_EQ(pic.picture_width, 6U);
    EXPECT_EQ(pic.picture_address, Addr(0x100));
    EXPECT_TRUE(ReportLines().empty());
}

TEST_F(PictureByAttr, ShapeOnlyReadsPictureIndexAndKeepsTheAddress)
{
    auto node = Build("HWC");
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext());
    zu_imc_pic_info pic{};
    pic.picture_address = Addr(0x5E);
    // The two numbers are the picture index and then the attribute index. This call works without
    // an address list.
    ASSERT_EQ(desc.GetOpPicShapeInfoByAttr(pic, true, 1, 0), 0U);
    EXPECT_EQ(pic.picture_width, 7U);
    EXPECT_EQ(pic.picture_height, 5U);
    EXPECT_EQ(pic.picture_address, Addr(0x5E));
}

// The layout text is matched with its case, so hwc is refused. The second call asks for attribute
// 1, which the node does not have, and fails with EN0003 instead.
TEST_F(PictureByAttr, OtherTextsAndMissingAttributesAreRefused)
{
    auto lower = Build("hwc");
    Vixo::DynamicGraphOpsDesc desc(lower->TaskContext(), {Addr(0x100)});
    zu_imc_pic_info pic{};
    EXPECT_EQ(desc.GetOpPicInfoByAttr(pic, true, 0), 0xFFFFFFFFU);
    EXPECT_EQ(desc.GetOpPicShapeInfoByAttr(pic, true, 0, 1), 0xFFFFFFFFU);
    EXPECT_EQ(ReportLines(),
              (std::vector<std::string>{"EN0001 value=hwc param=picFormat reason=The 0 attr of Op is hwc, but should be "
                                        "HWC or CHW, please Check.",
                                        "EN9999 Fail to get Op pic format from attr.", "EN0003 param=attrPointer",
                                        "EN9999 Fail to get Op pic format from attr."}));
    EXPECT_EQ(pic.picture_width, 0U);
}

}  // namespace
}  // namespace vixo_test
