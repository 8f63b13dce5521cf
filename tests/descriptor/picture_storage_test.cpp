// Width and height come from a tensor's origin shape, the strides and buffer size from its storage
// shape: a picture wider or taller than its storage would have the device read or write past the
// tensor, whatever the layout, so the descriptor refuses it naming the tensor and both shapes. A
// storage larger than its picture (padded rows or columns) holds it.

#include "framework/DynamicGraphOpsDesc.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "descriptor_fixture.h"
#include "record_match.h"

namespace vixo_test {
namespace {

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

using PictureStorage = RecordsClearedWithParam<StorageRow>;

// The same tensor as input 0 and output 0: each picture is refused naming its own tensor, with an
// error record of the descriptor, before its address is taken.
TEST_P(PictureStorage, APictureWiderOrTallerThanItsStorageIsRefusedNamingBothShapes)
{
    const StorageRow& row = GetParam();
    ForEachRole(row.tensor, [&row](bool input, uint32_t result, const zu_imc_pic_info& pic) {
        if (row.picture == nullptr) {
            EXPECT_EQ(result, 0U) << ::testing::PrintToString(ReportLines());
            return;
        }
        const std::string refusal = Refusal(input, 0, row.tensor, row.picture, row.storage);
        ExpectRefusedBeforeAddress(result, pic, refusal);
        const std::string reason = refusal.substr(refusal.find("reason=") + 7);
        const auto records = LogsEndingWith(reason, DLOG_ERROR);
        ASSERT_EQ(records.size(), 1U);
        EXPECT_EQ(SourceOf(records[0]), "DynamicGraphOpsDesc/CheckPicWithinStorage");
    });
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

using PictureStorageRoads = RecordsCleared;

// A layout named by an attribute reads the same positions of both shapes, on the workspace road
// (no address) as on the task road.
TEST_F(PictureStorageRoads, AnAttributesLayoutIsHeldAgainstTheStorage)
{
    const TensorSpec narrow = Tensor({1, 3, 16, 16}, ko::FORMAT_ND, ko::DT_UINT8, {1, 3, 16, 15});
    ExpectInputRefusedInAttrLayout(narrow, Tensor({1, 3, 16, 16}, ko::FORMAT_ND, ko::DT_UINT8, {1, 3, 17, 16}), "CHW",
                                   Refusal(true, 0, narrow, "16x16", "15x16"));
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
    EXPECT_EQ(ReportLines(),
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
    EXPECT_EQ(ReportLines(), (std::vector<std::string>{Refusal(false, 0, shorter, "16x16", "16x15"),
                                                                  "EN9999 GetPicShapeInfo Fail."}));
}

}  // namespace
}  // namespace vixo_test
