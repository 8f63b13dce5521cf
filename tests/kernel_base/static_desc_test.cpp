#include "framework/StaticGraphOpsDesc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "device_address.h"
#include "records.h"

namespace {

using vixo_test::Addr;
using vixo_test::ReportLines;

// The constructor's shape serves as both origin and storage shape; a non-empty storage list then
// replaces the storage shape alone. The expectations below rest on that split: picture width and
// height come from the origin shape, strides from the storage shape.
ko::KoTensorDesc Tensor(std::vector<int64_t> origin, ko::Format format, std::vector<int64_t> storage = {},
                        ko::DataType dataType = ko::DT_UINT8)
{
    ko::KoTensorDesc desc(ko::KoShape(origin), format, dataType);
    if (!storage.empty()) {
        desc.SetShape(ko::KoShape(storage));
    }
    return desc;
}

// Descriptions are added in list order, so the first of each list is the one looked up as index 0.
// An empty list gives an op with no description on that side, which the missing-description cases
// need.
std::shared_ptr<ko::OpDesc> Op(const std::vector<ko::KoTensorDesc>& inputs, const std::vector<ko::KoTensorDesc>& outputs)
{
    auto op = std::make_shared<ko::OpDesc>("yuv_node", "YUVToRGB");
    for (const auto& t : inputs) {
        op->AddInputDesc(t);
    }
    for (const auto& t : outputs) {
        op->AddOutputDesc(t);
    }
    return op;
}

// What a picture holds, in record order, for comparisons.
std::vector<uint64_t> Fields(const zu_imc_pic_info& p)
{
    // Position 0 is the address; tests overwrite just that slot of an expected list when only the
    // address should differ.
    return {reinterpret_cast<uintptr_t>(p.picture_address), p.picture_buffer_size, p.picture_width,
            p.picture_height, p.picture_width_stride, p.picture_height_stride, p.picture_format};
}

// Each field has a value of its own, so neither a partial write nor two swapped fields can pass
// for an untouched picture.
zu_imc_pic_info Sentinel()
{
    return zu_imc_pic_info{Addr(0x51), 11, 22, 33, 44, 55, static_cast<zu_pixel_format>(66)};
}

class StaticDesc : public ::testing::Test {
protected:
    void SetUp() override
    {
        vixo_test::ClearRecorded();
        // One test counts a debug line, so the level is set here rather than left to whatever ran
        // before.
        velmarlog::SetEnabledLevel(DLOG_DEBUG);
    }
};

TEST_F(StaticDesc, PicturesOfPackedAndPlanarTensorsWithOneBytePerChannel)
{
    struct Case {
        const char* what;
        ko::KoTensorDesc tensor;
        std::vector<uint64_t> want;  // address, size, width, height, width stride, height stride, format
    };
    const std::vector<Case> cases = {
        {"NHWC 1080p", Tensor({1, 1080, 1920, 3}, ko::FORMAT_NHWC), {0xA0, 6220800, 1920, 1080, 5760, 1080, 12}},
        {"NCHW 1080p", Tensor({1, 3, 1080, 1920}, ko::FORMAT_NCHW), {0xA0, 6220800, 1920, 1080, 1920, 1080, 69}},
        {"padded storage", Tensor({1, 480, 640, 3}, ko::FORMAT_NHWC, {1, 482, 656, 3}),
         {0xA0, 1968 * 482, 640, 480, 1968, 482, 12}},
        {"wider storage", Tensor({1, 16, 16, 3}, ko::FORMAT_NHWC, {1, 16, 20, 3}), {0xA0, 960, 16, 16, 60, 16, 12}},
        {"taller planar storage", Tensor({1, 3, 16, 16}, ko::FORMAT_NCHW, {1, 3, 17, 16}),
         {0xA0, 816, 16, 16, 16, 17, 69}},
        // The data type does not change the sizing: one byte per channel element.
        {"float NHWC", Tensor({1, 4, 6, 3}, ko::FORMAT_NHWC, {}, ko::DT_FLOAT), {0xA0, 72, 6, 4, 18, 4, 12}},
        // 3 * 1431655765 is the largest buffer the 32-bit field holds.
        {"largest buffer", Tensor({1, 3, 1431655765, 1}, ko::FORMAT_NCHW),
         {0xA0, 4294967295U, 1, 1431655765, 1, 1431655765, 69}},
    };
    for (const auto& c : cases) {
        Vixo::StaticGraphOpsDesc desc(Op({c.tensor}, {c.tensor}), {Addr(0xA0), Addr(0xB0)});
        zu_imc_pic_info pic = Sentinel();
        ASSERT_EQ(desc.GetSrcPicInfo(pic), 0U) << c.what;
        EXPECT_EQ(Fields(pic), c.want) << c.what;
        zu_imc_pic_info dst = Sentinel();
        ASSERT_EQ(desc.GetDstPicInfo(dst), 0U) << c.what;
        std::vector<uint64_t> wantDst = c.want;
        wantDst[0] = 0xB0;
        EXPECT_EQ(Fields(dst), wantDst) << c.what;
    }
    EXPECT_TRUE(ReportLines().empty());
}

TEST_F(StaticDesc, RefusedShapesLeaveThePictureButTheAddressAsItWas)
{
    struct Case {
        const char* what;
        ko::KoTensorDesc tensor;
        std::string report;
    };
    const std::vector<Case> cases = {
        {"FORMAT_ND", Tensor({1, 8, 8, 3}, ko::FORMAT_ND), "EN0001 value=2 param=koFmt reason=fmt 2 is not supported\n"},
        {"YUV format word", Tensor({1, 8, 8, 3}, static_cast<ko::Format>(45 | (1 << 8))),
         "EN0001 value=301 param=koFmt reason=fmt 301 is not supported\n"},
        // NHWC reads origin positions 1 and 2 only, so the storage shape is the one refused.
        {"rank 3 NHWC", Tensor({8, 8, 3}, ko::FORMAT_NHWC),
         "EN0001 value=3 param=dimNum reason=storage shape has 3 dims, layout NHWC reads dim 3.\n"},
        {"rank 3 NCHW", Tensor({3, 8, 8}, ko::FORMAT_NCHW),
         "EN0001 value=3 param=dimNum reason=origin shape has 3 dims, layout NCHW reads dim 3.\n"},
        {"storage rank 2", Tensor({1, 8, 8, 3}, ko::FORMAT_NCHW, {8, 8}),
         "EN0001 value=2 param=dimNum reason=storage shape has 2 dims, layout NCHW reads dim 3.\n"},
        {"zero width", Tensor({1, 8, 0, 3}, ko::FORMAT_NHWC),
         "EN0001 value=0 param=dim reason=origin dim W is 0, should be in [1, 4294967295].\n"},
        {"negative channels", Tensor({1, 8, 8, 3}, ko::FORMAT_NCHW, {1, -1, 8, 8}),
         "EN0001 value=-1 param=dim reason=storage dim C is -1, should be in [1, 4294967295].\n"},
        {"height past 32 bits", Tensor({1, 4294967296, 8, 3}, ko::FORMAT_NHWC),
         "EN0001 value=4294967296 param=dim reason=origin dim H is 4294967296, should be in [1, 4294967295].\n"},
        {"width stride past 32 bits", Tensor({1, 4, 1431655766, 3}, ko::FORMAT_NHWC),
         "EN0001 value=1431655766*3 param=picture_width_stride reason=width stride 1431655766*3 does not fit 32 "
         "bits.\n"},
        {"buffer past 32 bits", Tensor({1, 3, 1431655766, 1}, ko::FORMAT_NCHW),
         "EN0001 value=1*1431655766*3 param=picture_buffer_size reason=buffer size 1*1431655766*3 does not fit 32 "
         "bits.\n"},
        {"buffer of three 32-bit dims", Tensor({1, 4294967295, 4294967295, 4294967295}, ko::FORMAT_NCHW),
         "EN0001 value=4294967295*4294967295*4294967295 param=picture_buffer_size reason=buffer size "
         "4294967295*4294967295*4294967295 does not fit 32 bits.\n"},
        // Width and height come from the origin shape, strides and size from the storage shape.
        {"packed storage shorter", Tensor({1, 16, 16, 3}, ko::FORMAT_NHWC, {1, 15, 16, 3}),
         "EN0001 value=[1,16,16,3] param=input0Tensor reason=The 16x16 picture of input 0's origin shape "
         "[1,16,16,3] exceeds the 16x15 of its storage shape [1,15,16,3]."},
        {"packed storage narrower", Tensor({1, 16, 16, 3}, ko::FORMAT_NHWC, {1, 16, 15, 3}),
         "EN0001 value=[1,16,16,3] param=input0Tensor reason=The 16x16 picture of input 0's origin shape "
         "[1,16,16,3] exceeds the 15x16 of its storage shape [1,16,15,3]."},
        {"planar storage shorter", Tensor({1, 3, 32, 32}, ko::FORMAT_NCHW, {1, 3, 2, 32}),
         "EN0001 value=[1,3,32,32] param=input0Tensor reason=The 32x32 picture of input 0's origin shape "
         "[1,3,32,32] exceeds the 32x2 of its storage shape [1,3,2,32]."},
        {"planar storage narrower", Tensor({1, 3, 16, 16}, ko::FORMAT_NCHW, {1, 3, 16, 1}),
         "EN0001 value=[1,3,16,16] param=input0Tensor reason=The 16x16 picture of input 0's origin shape "
         "[1,3,16,16] exceeds the 1x16 of its storage shape [1,3,16,1]."},
    };
    for (const auto& c : cases) {
        vixo_test::ClearRecorded();
        Vixo::StaticGraphOpsDesc desc(Op({c.tensor}, {}), {Addr(0xA0)});
        zu_imc_pic_info pic = Sentinel();
        EXPECT_EQ(desc.GetSrcPicInfo(pic), 0xFFFFFFFFU) << c.what;
        std::vector<uint64_t> want = Fields(Sentinel());
        want[0] = 0xA0;
        EXPECT_EQ(Fields(pic), want) << c.what;
        EXPECT_EQ(ReportLines(), (std::vector<std::string>{c.report, "EN9999 Get src pic shape fail.\n"})) << c.what;
    }
}

// The destination, and a tensor description given to GetPicShape by itself, are named as such.
TEST_F(StaticDesc, APictureLargerThanItsStorageIsRefusedNamingTheTensor)
{
    const ko::KoTensorDesc shorter = Tensor({1, 16, 16, 3}, ko::FORMAT_NHWC, {1, 15, 16, 3});
    Vixo::StaticGraphOpsDesc desc(Op({Tensor({1, 16, 16, 3}, ko::FORMAT_NHWC)}, {shorter}), {Addr(0xA0), Addr(0xB0)});
    zu_imc_pic_info pic = Sentinel();
    EXPECT_EQ(desc.GetDstPicInfo(pic), 0xFFFFFFFFU);
    std::vector<uint64_t> want = Fields(Sentinel());
    want[0] = 0xB0;
    EXPECT_EQ(Fields(pic), want);
    EXPECT_EQ(ReportLines(), (std::vector<std::string>{"EN0001 value=[1,16,16,3] param=output0Tensor reason=The "
                                                       "16x16 picture of output 0's origin shape [1,16,16,3] exceeds "
                                                       "the 16x15 of its storage shape [1,15,16,3].",
                                                       "EN9999 Get dst pic shape fail.\n"}));
    const auto records = vixo_test::LogsEndingWith(
        "The 16x16 picture of output 0's origin shape [1,16,16,3] exceeds the 16x15 of its storage shape [1,15,16,3].",
        DLOG_ERROR);
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].rfind("[StaticGraphOpsDesc:", 0), 0U) << records[0];

    vixo_test::ClearRecorded();
    pic = Sentinel();
    EXPECT_EQ(desc.GetPicShape(pic, shorter), 0xFFFFFFFFU);
    EXPECT_EQ(Fields(pic), Fields(Sentinel()));
    EXPECT_EQ(ReportLines(), std::vector<std::string>{"EN0001 value=[1,16,16,3] param=tensor reason=The 16x16 picture "
                                                      "of the tensor's origin shape [1,16,16,3] exceeds the 16x15 of "
                                                      "its storage shape [1,15,16,3]."});
}

// The first output's address sits at the index equal to the number of inputs: with two inputs it
// is entry 2, the third address.
TEST_F(StaticDesc, DestinationAddressFollowsTheInputsInTheIoList)
{
    const ko::KoTensorDesc t = Tensor({1, 8, 8, 3}, ko::FORMAT_NHWC);
    Vixo::StaticGraphOpsDesc full(Op({t, t}, {t}), {Addr(0xA0), Addr(0xA1), Addr(0xB0)});
    zu_imc_pic_info pic = Sentinel();
    ASSERT_EQ(full.GetDstPicInfo(pic), 0U);
    EXPECT_EQ(pic.picture_address, Addr(0xB0));
    EXPECT_EQ(vixo_test::LogsEndingWith("First ouput index: 2\n", DLOG_DEBUG).size(), 1U);

    // The op still describes an output, but the list ends after the inputs, so index 2 is one past
    // the end. Unlike a refused shape, this leaves the address unwritten too and gives a single
    // report.
    Vixo::StaticGraphOpsDesc inputsOnly(Op({t, t}, {t}), {Addr(0xA0), Addr(0xA1)});
    pic = Sentinel();
    EXPECT_EQ(inputsOnly.GetDstPicInfo(pic), 0xFFFFFFFFU);
    EXPECT_EQ(Fields(pic), Fields(Sentinel()));
    EXPECT_EQ(ReportLines(),
              std::vector<std::string>{"EN0001 value=2 param=firstOutIndex reason=Can't obtain the output pic addr."});
}

// These failures are found before anything is stored. The case without an input description shows
// the order: an address is at hand, yet the picture keeps its old one, so the description is
// looked up first.
TEST_F(StaticDesc, MissingAddressesAndDescriptionsAreReportedWithThePictureUntouched)
{
    const ko::KoTensorDesc t = Tensor({1, 8, 8, 3}, ko::FORMAT_NHWC);
    struct Case {
        const char* what;
        std::shared_ptr<ko::OpDesc> op;
        std::vector<void*> io;
        bool source;
        std::vector<std::string> reports;
    };
    // The empty-list case has a complete op, and the last two have complete address lists, so the
    // piece named in the report is the only one absent.
    const std::vector<Case> cases = {
        {"empty io list", Op({t}, {t}), {}, true, {"EN9999 Can't obtain the input pic addr.\n"}},
        {"no op description, source", nullptr, {Addr(0xA0)}, true, {"EN0003 param=opDesc_"}},
        {"no op description, destination", nullptr, {Addr(0xA0)}, false, {"EN0003 param=opDesc_"}},
        {"no input description", Op({}, {t}), {Addr(0xA0)}, true, {"EN0003 param=opDesc_->GetInputDesc(0)"}},
        {"no output description", Op({t}, {}), {Addr(0xA0), Addr(0xB0)}, false,
         {"EN0003 param=opDesc_->GetOutputDesc(0)"}},
    };
    for (const auto& c : cases) {
        vixo_test::ClearRecorded();
        Vixo::StaticGraphOpsDesc desc(c.op, c.io);
        zu_imc_pic_info pic = Sentinel();
        EXPECT_EQ(c.source ? desc.GetSrcPicInfo(pic) : desc.GetDstPicInfo(pic), 0xFFFFFFFFU) << c.what;
        EXPECT_EQ(Fields(pic), Fields(Sentinel())) << c.what;
        EXPECT_EQ(ReportLines(), c.reports) << c.what;
    }
    vixo_test::ClearRecorded();
    // GetType has no error code to return, so an absent op shows as an empty name plus a report.
    // The records are cleared first because the loop's last case left one behind.
    EXPECT_EQ(Vixo::StaticGraphOpsDesc(nullptr, {}).GetType(), "");
    EXPECT_EQ(ReportLines(), std::vector<std::string>{"EN0003 param=opDesc_"});
}

// The queries with nothing to answer return 0, write nothing and report nothing. A caller can't
// tell this from the return code, so it must preset the variables it passes in.
TEST_F(StaticDesc, OnlyTypeTwoPicturesAndAddressesAreAnsweredTheRestKeepsTheCallersValues)
{
    const ko::KoTensorDesc t = Tensor({1, 8, 8, 3}, ko::FORMAT_NHWC);
    Vixo::StaticGraphOpsDesc desc(Op({t}, {t}), {Addr(0xA0), Addr(0xB0)});
    EXPECT_EQ(desc.GetType(), "YUVToRGB");
    EXPECT_EQ(desc.GetDesc(), nullptr);

    // io is the caller's own vector; clearing an entry in it must leave the descriptor's list,
    // read again below, as it was.
    std::vector<void*> io = desc.GetIOAddr();
    io[0] = nullptr;
    EXPECT_EQ(desc.GetIOAddr(), (std::vector<void*>{Addr(0xA0), Addr(0xB0)}));

    void* workspace = Addr(0x77);
    EXPECT_EQ(desc.GetWorkSpaceMem(workspace, 0), 0U);
    EXPECT_EQ(workspace, Addr(0x77));
    uint32_t num = 5;
    // The second picture is compared only at the end, so that one check covers both the batch
    // query and the shape query.
    zu_imc_pic_info pics[2] = {Sentinel(), Sentinel()};
    EXPECT_EQ(desc.GetBatchSrcPicInfo(pics, num), 0U);
    zu_imc_crop_resize_paste_region regions[1] = {};
    EXPECT_EQ(desc.GetBatchDstPicInfo(regions, num), 0U);
    EXPECT_EQ(num, 5U);
    EXPECT_EQ(Fields(pics[0]), Fields(Sentinel()));
    EXPECT_EQ(desc.GetOpPicInfoByAttr(pics[0], true, 0), 0U);
    EXPECT_EQ(desc.GetOpPicShapeInfoByAttr(pics[1], false, 0, 0), 0U);
    EXPECT_EQ(Fields(pics[0]), Fields(Sentinel()));
    EXPECT_EQ(Fields(pics[1]), Fields(Sentinel()));
    int64_t value = -3;
    EXPECT_EQ(desc.GetIntAttr(value, 0), 0U);
    EXPECT_EQ(value, -3);
    uint32_t rank = 9;
    EXPECT_EQ(desc.GetInputShapeDimNum(rank, 0), 0U);
    EXPECT_EQ(rank, 9U);
    EXPECT_TRUE(ReportLines().empty());
}

}  // namespace
