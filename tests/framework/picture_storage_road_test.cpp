// Whole requests of real op types whose tensor's storage is narrower or shorter than its origin
// shape: the device would write or read the origin's picture through the storage's memory, so the
// request is refused before anything is built or launched. Larger storage runs.

#include <gmock/gmock.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "road_test_fixture.h"

namespace vixo_test {
namespace {

using mpi_standin::CallKind;
using ::testing::Contains;

// One case: an op type, the storage shapes of its input and output, and the expected refusal. An
// empty dimension list means the storage has the origin shape, so a row spells out only the tensor
// it varies.
struct StorageRoadRow {
    const char* name;
    const char* opType;
    std::vector<int64_t> inputStorage;
    std::vector<int64_t> outputStorage;
    const char* refusal;  // null: the request runs
};

// GoogleTest finds this overload by argument-dependent lookup, so a failure names the row instead
// of dumping its bytes.
void PrintTo(const StorageRoadRow& row, std::ostream* os)
{
    *os << row.name;
}

class PictureStorageRoad : public RoadTest, public ::testing::WithParamInterface<StorageRoadRow> {
protected:
    // AdjustHue over a 16 x 16 picture, ResizeBicubic from 32 x 32 to 16 x 16, with the row's
    // storage shapes.
    std::unique_ptr<Node> NodeOf(const StorageRoadRow& row)
    {
        // This one flag sets the input shape, the extra scalar input and the string attribute; any
        // op type other than AdjustHue is built in the ResizeBicubic form.
        const bool hue = std::string(row.opType) == "AdjustHue";
        TensorSpec input{hue ? std::vector<int64_t>{1, 16, 16, 3} : std::vector<int64_t>{1, 32, 32, 3}};
        TensorSpec output{{1, 16, 16, 3}};
        input.storageDims = row.inputStorage.empty() ? input.dims : row.inputStorage;
        output.storageDims = row.outputStorage.empty() ? output.dims : row.outputStorage;
        NodeBuilder builder(row.opType);
        builder.Input(input);
        if (hue) {
            // The node is handed the address of a fixture member, not of a local, so the pointer
            // is still valid when the driver runs after NodeOf has returned.
            builder.Input({{1}, ko::FORMAT_ND, ko::DT_FLOAT, &delta_});
        }
        builder.Output(output);
        if (hue) {
            builder.StringAttr("HWC");
        }
        return builder.Build();
    }

    float delta_ = 0.25F;
};

TEST_P(PictureStorageRoad, OnlyAStorageThatHoldsThePictureIsBuiltAndLaunched)
{
    const StorageRoadRow& row = GetParam();
    auto node = NodeOf(row);
    auto result = driver_.Run(*node);
    // The workspace step succeeds in refused rows too, so the refusal has to show in the task
    // result. The size assertion guards the indexing of taskResults below.
    ASSERT_EQ(result.workspaceResult, 0U);
    ASSERT_EQ(result.taskResults.size(), 1U);
    if (row.refusal == nullptr) {
        EXPECT_EQ(result.taskResults[0], 0U) << ::testing::PrintToString(ReportLines());
        EXPECT_EQ(CallsOf(CallKind::LaunchOne).size(), 1U);
        return;
    }
    EXPECT_EQ(result.taskResults[0], 0xFFFFFFFFU);
    // The refusal text must equal one whole report line; further lines are allowed around it.
    EXPECT_THAT(ReportLines(), Contains(row.refusal));
    // A failing return alone would not prove an early refusal, so no build and no launch of either
    // kind may have been recorded.
    EXPECT_TRUE(CallsOf(CallKind::Build).empty());
    EXPECT_TRUE(CallsOf(CallKind::LaunchOne).empty());
    EXPECT_TRUE(CallsOf(CallKind::LaunchMany).empty());
}

// Messages give a picture as width x height while shapes list height first: storage [1,15,16,3] is
// reported as 16x15. The Hue rows probe the edge, one row or one column short of 16x16 being
// refused and the exact size running. The last argument makes each row's name part of the test
// name, so names must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    OpTypes, PictureStorageRoad,
    ::testing::Values(
        StorageRoadRow{"HueOutputShorter", "AdjustHue", {}, {1, 15, 16, 3},
                       "EN0001 value=[1,16,16,3] param=output0Tensor reason=The 16x16 picture of output 0's origin "
                       "shape [1,16,16,3] exceeds the 16x15 of its storage shape [1,15,16,3]."},
        StorageRoadRow{"HueOutputNarrower", "AdjustHue", {}, {1, 16, 15, 3},
                       "EN0001 value=[1,16,16,3] param=output0Tensor reason=The 16x16 picture of output 0's origin "
                       "shape [1,16,16,3] exceeds the 15x16 of its storage shape [1,16,15,3]."},
        StorageRoadRow{"BicubicInputShorter", "ResizeBicubic", {1, 2, 32, 3}, {},
                       "EN0001 value=[1,32,32,3] param=input0Tensor reason=The 32x32 picture of input 0's origin "
                       "shape [1,32,32,3] exceeds the 32x2 of its storage shape [1,2,32,3]."},
        StorageRoadRow{"HueOutputWider", "AdjustHue", {}, {1, 16, 20, 3}, nullptr},
        StorageRoadRow{"HueExact", "AdjustHue", {}, {}, nullptr},
        StorageRoadRow{"BicubicInputTaller", "ResizeBicubic", {1, 40, 32, 3}, {}, nullptr},
        StorageRoadRow{"BicubicExact", "ResizeBicubic", {}, {}, nullptr}),
    [](const ::testing::TestParamInfo<StorageRoadRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vixo_test
