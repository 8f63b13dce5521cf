// Width and height come from a tensor's origin shape, the strides and buffer size from its storage
// shape: a picture wider or taller than its storage would have the device read or write past the
// tensor, whatever the layout, so the descriptor refuses it naming the tensor and both shapes. A
// storage larger than its picture (padded rows or columns) holds it.

#include "framework/DynamicGraphOpsDesc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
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

std::string DimsText(const std::vector<int64_t>& dims)
{
    std::string text = "[";
    for (size_t i = 0; i < dims.size(); ++i) {
        text += (i == 0 ? "" : ",") + std::to_string(dims[i]);
    }
    return text + "]";
}

// The refusal of op input or output `idx` whose tensor is `tensor`, with `picture` and `storage`
// as "WxH".
std::string Refusal(bool input, uint32_t idx, const TensorSpec& tensor, const std::string& picture,
                    const std::string& storage)
{
    const std::string role = input ? "input" : "output";
    const std::string origin = DimsText(tensor.dims);
    return "EN0001 value=" + origin + " param=" + role + std::to_string(idx) + "Tensor reason=The " + picture +
           " picture of " + role + " " + std::to_string(idx) + "'s origin shape " + origin + " exceeds the " +
           storage + " of its storage shape " + DimsText(*tensor.storageDims) + ".";
}

struct StorageRow {
    const char* name;
    TensorSpec tensor;
    // "WxH" of the picture and of what its storage holds along the same axes; null when it fits.
    const char* picture;
    const char* storage;
};

void PrintTo(const StorageRow& row, std::ostream* os)
{
    *os << row.name;
}

class PictureStorage : public ::testing::TestWithParam<StorageRow> {
protected:
    void SetUp() override { vixo_test::ClearRecorded(); }
};

// The same tensor as input 0 and output 0: each picture is refused naming its own tensor, with an
// error record of the descriptor, before its address is taken.
TEST_P(PictureStorage, APictureWiderOrTallerThanItsStorageIsRefusedNamingBothShapes)
{
    const StorageRow& row = GetParam();
    auto node = NodeBuilder("PicOp").Input(row.tensor).Output(row.tensor).Build();
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), {Addr(0x100), Addr(0x200)});
    for (bool input : {true, false}) {
        SCOPED_TRACE(input ? "input" : "output");
        vixo_test::ClearRecorded();
        zu_imc_pic_info pic{};
        const uint32_t result = input ? desc.GetSrcPicInfo(pic) : desc.GetDstPicInfo(pic);
        if (row.picture == nullptr) {
            EXPECT_EQ(result, 0U) << ::testing::PrintToString(vixo_test::ReportLines());
            continue;
        }
        EXPECT_EQ(result, 0xFFFFFFFFU);
        EXPECT_EQ(pic.picture_address, nullptr);
        const std::string refusal = Refusal(input, 0, row.tensor, row.picture, row.storage);
        EXPECT_EQ(vixo_test::ReportLines(), (std::vector<std::string>{refusal, "EN9999 GetPicShapeInfo Fail."}));
        const std::string reason = refusal.substr(refusal.find("reason=") + 7);
        const auto records = vixo_test::LogsEndingWith(reason, DLOG_ERROR);
        ASSERT_EQ(records.size(), 1U);
        EXPECT_EQ(vixo_test::SourceOf(records[0]), "DynamicGraphOpsDesc/CheckPicWithinStorage");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tensors, PictureStorage,
    ::testing::Values(
        StorageRow{"PackedShorter", Tensor({1, 16, 16, 3}, ko::FORMAT_NHWC, ko::DT_UINT8, {1, 15, 16, 3}), "16x16",
                   "16x15"},
        StorageRow{"PackedNarrower", Tensor({1, 16, 16, 3}, ko::FORMAT_NHWC, ko::DT_UINT8, {1, 16, 15, 3}), "16x16",
                   "15x16"},
        StorageRow{"PackedThreeDimensionsNarrower", Tensor({16, 16, 3}, ko::FORMAT_NHWC, ko::DT_UINT8, {16, 15, 3}),
                   "16x16", "15x16"},
        StorageRow{"PlanarShorter", Tensor({1, 3, 16, 16}, ko::FORMAT_NCHW, ko::DT_UINT8, {1, 3, 15, 16}), "16x16",
                   "16x15"},
        StorageRow{"PlanarNarrower", Tensor({1, 3, 16, 16}, ko::FORMAT_NCHW, ko::DT_UINT8, {1, 3, 16, 15}), "16x16",
                   "15x16"},
        // The strides compared count elements, not bytes.
        StorageRow{"PlanarFloatNarrower", Tensor({1, 3, 16, 16}, ko::FORMAT_NCHW, ko::DT_FLOAT, {1, 3, 16, 8}),
                   "16x16", "8x16"},
        StorageRow{"NdReadAsNhwcNarrower", Tensor({1, 16, 16, 3}, ko::FORMAT_ND, ko::DT_UINT8, {1, 16, 15, 3}),
                   "16x16", "15x16"},
        StorageRow{"NdReadAsNchwShorter", Tensor({1, 3, 16, 16}, ko::FORMAT_ND, ko::DT_UINT8, {1, 3, 15, 16}),
                   "16x16", "16x15"},
        // The YUV layouts size their planes from the storage's rows and columns by their own rule.
        StorageRow{"Yuv420SpShorter", Tensor({1, 480, 640, 1}, Word(45, 1), ko::DT_UINT8, {1, 240, 640, 1}),
                   "640x480", "640x240"},
        StorageRow{"Yvu420SpNarrower", Tensor({1, 480, 640, 1}, Word(45, 2), ko::DT_UINT8, {1, 480, 320, 1}),
                   "640x480", "320x480"},
        StorageRow{"SecondYuvPrimaryShorter", Tensor({1, 480, 640, 1}, Word(46, 1), ko::DT_UINT8, {1, 479, 640, 1}),
                   "640x480", "640x479"},
        StorageRow{"SingleChannelFloatNarrower",
                   Tensor({1, 16, 16, 1}, Word(45, 13), ko::DT_FLOAT, {1, 16, 8, 1}), "16x16", "8x16"},
        // Storages that hold their picture.
        StorageRow{"PackedWider", Tensor({1, 16, 16, 3}, ko::FORMAT_NHWC, ko::DT_UINT8, {1, 16, 20, 3}), nullptr,
                   nullptr},
        StorageRow{"PackedTaller", Tensor({1, 16, 16, 3}, ko::FORMAT_NHWC, ko::DT_UINT8, {1, 20, 16, 3}), nullptr,
                   nullptr},
        StorageRow{"PackedExact", Tensor({1, 16, 16, 3}, ko::FORMAT_NHWC, ko::DT_UINT8, {1, 16, 16, 3}), nullptr,
                   nullptr},
        StorageRow{"PlanarWiderAndTaller", Tensor({1, 3, 16, 16}, ko::FORMAT_NCHW, ko::DT_UINT8, {1, 3, 18, 32}),
                   nullptr, nullptr},
        StorageRow{"Yuv420SpPadded", Tensor({1, 480, 640, 1}, Word(45, 1), ko::DT_UINT8, {1, 488, 656, 1}), nullptr,
                   nullptr},
        StorageRow{"Yuv420SpExact", Tensor({1, 480, 640, 1}, Word(45, 1), ko::DT_UINT8, {1, 480, 640, 1}), nullptr,
                   nullptr}),
    [](const ::testing::TestParamInfo<StorageRow>& info) { return std::string(info.param.name); });

class PictureStorageRoads : public ::testing::Test {
protected:
    void SetUp() override { vixo_test::ClearRecorded(); }
};

// A layout named by an attribute reads the same positions of both shapes, on the workspace road
// (no address) as on the task road.
TEST_F(PictureStorageRoads, AnAttributesLayoutIsHeldAgainstTheStorage)
{
    const TensorSpec narrow = Tensor({1, 3, 16, 16}, ko::FORMAT_ND, ko::DT_UINT8, {1, 3, 16, 15});
    auto node = NodeBuilder("PicOp")
                    .Input(narrow)
                    .Output(Tensor({1, 3, 16, 16}, ko::FORMAT_ND, ko::DT_UINT8, {1, 3, 17, 16}))
                    .StringAttr("CHW")
                    .Build();
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), {Addr(0x100), Addr(0x200)});
    zu_imc_pic_info pic{};
    EXPECT_EQ(desc.GetOpPicInfoByAttr(pic, false, 0), 0U);
    EXPECT_EQ(desc.GetOpPicInfoByAttr(pic, true, 0), 0xFFFFFFFFU);
    EXPECT_EQ(desc.GetOpPicShapeInfoByAttr(pic, true, 0, 0), 0xFFFFFFFFU);
    const std::string refusal = Refusal(true, 0, narrow, "16x16", "15x16");
    EXPECT_EQ(vixo_test::ReportLines(), (std::vector<std::string>{refusal, "EN9999 GetPicShapeInfo Fail.", refusal}));
}

// Each picture of a batch is held against its own tensor, and named by its index.
TEST_F(PictureStorageRoads, EachBatchPictureIsHeldAgainstItsOwnStorage)
{
    const TensorSpec shorter = Tensor({1, 4, 8, 3}, ko::FORMAT_NHWC, ko::DT_UINT8, {1, 3, 8, 3});
    auto node = NodeBuilder("CropAndResize")
                    .Input({{1, 64, 64, 3}})
                    .Input({{2, 4}, ko::FORMAT_ND, ko::DT_FLOAT})
                    .Output(Tensor({1, 4, 8, 3}, ko::FORMAT_NHWC, ko::DT_UINT8, {1, 4, 9, 3}))
                    .Output(shorter)
                    .Build();
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), {Addr(0x100), Addr(0x200), Addr(0x300), Addr(0x400)});
    zu_imc_crop_resize_paste_region regions[2] = {};
    uint32_t num = 0;
    EXPECT_EQ(desc.GetBatchDstPicInfo(regions, num), 0xFFFFFFFFU);
    EXPECT_EQ(num, 2U);
    EXPECT_EQ(regions[0].dest_pic_info.picture_address, Addr(0x300));
    EXPECT_EQ(regions[1].dest_pic_info.picture_address, nullptr);
    EXPECT_EQ(vixo_test::ReportLines(),
              (std::vector<std::string>{Refusal(false, 1, shorter, "8x4", "8x3"), "EN9999 GetPicShapeInfo Fail.",
                                        "EN9999 Get Batch Dst Pic Info error picIdx: 1"}));
}

// A kernel that rewrites its destination checks the bytes itself, but never its width or height:
// those the descriptor holds against the storage on every road.
TEST_F(PictureStorageRoads, OutputChecksLeftToTheKernelStillHoldTheStorage)
{
    const TensorSpec shorter = Tensor({1, 16, 16, 3}, ko::FORMAT_NHWC, ko::DT_UINT8, {1, 15, 16, 3});
    auto node = NodeBuilder("PicOp").Input({{1, 16, 16, 3}}).Output(shorter).Build();
    Vixo::DynamicGraphOpsDesc desc(node->TaskContext(), {Addr(0x100), Addr(0x200)});
    desc.LeaveOutputHeldChecksToKernel(true);
    zu_imc_pic_info pic{};
    EXPECT_EQ(desc.GetDstPicInfo(pic), 0xFFFFFFFFU);
    desc.LeaveOutputHeldChecksToKernel(false);
    EXPECT_EQ(vixo_test::ReportLines(), (std::vector<std::string>{Refusal(false, 0, shorter, "16x16", "16x15"),
                                                                  "EN9999 GetPicShapeInfo Fail."}));
}

}  // namespace
