// The argument limit and the split argument every geometry kernel hands the builder: by the
// request's argument buffer and the split flag its setter returned.

#include <gtest/gtest.h>

#include "geometry_fixture.h"

namespace vixo_test {
namespace {

struct LimitRow {
    const char* op;
    const char* setter;  // the setter whose split flag counts, null for none
    uint32_t argsSize;
    bool setSplit;       // the setter sets the split flag
    uint32_t limit;
    bool split;          // the builder's own split argument
};

// Failure messages name the row.
void PrintTo(const LimitRow& row, std::ostream* os)
{
    *os << row.op;
}

const std::vector<LimitRow>& Rows()
{
    static const std::vector<LimitRow> rows = {
        {"Crop", "SetBatchCropResizeParaForGraph", 204800, false, 8192, true},
        {"Crop", "SetBatchCropResizeParaForGraph", 204800, true, 20480, true},
        {"Crop", "SetBatchCropResizeParaForGraph", 50000, false, 5000, true},
        {"Crop", "SetBatchCropResizeParaForGraph", 50000, true, 5000, true},
        {"Crop", "SetBatchCropResizeParaForGraph", 100000, false, 8192, true},
        {"CropAndResize", "SetBatchCropResizeParaForGraph", 204800, false, 8192, true},
        {"CropAndResizeV2", "SetBatchCropResizeParaForGraph", 204800, true, 20480, true},
        {"CropAndResize", "SetBatchCropResizeParaForGraph", 50000, false, 5000, true},
        {"PadV3D", "SetPaddingParaForOpKernel", 204800, false, 8192, true},
        {"PadV3D", "SetPaddingParaForOpKernel", 204800, true, 20480, true},
        {"PadV3D", "SetPaddingParaForOpKernel", 50000, false, 5000, true},
        // ImgCrop takes 8192 unless split, even from a smaller buffer, but never more than the buffer.
        {"ImgCrop", "SetCropParaForSplit", 204800, false, 8192, true},
        {"ImgCrop", "SetCropParaForSplit", 204800, true, 20480, true},
        {"ImgCrop", "SetCropParaForSplit", 50000, false, 8192, true},
        {"ImgCrop", "SetCropParaForSplit", 50000, true, 5000, true},
        {"ImgCrop", "SetCropParaForSplit", 4000, false, 4000, true},
        // The resize family takes a tenth, uncapped, and never splits up to 4096 pixels of width.
        {"Resize", nullptr, 204800, false, 20480, false},
        {"ResizeV2", nullptr, 100000, false, 10000, false},
        {"ResizeBicubic", nullptr, 50000, false, 5000, false},
        {"ResizeBilinearV2", nullptr, 204800, false, 20480, false},
        {"ResizeNearestNeighborV2", nullptr, 204800, false, 20480, false},
    };
    return rows;
}

class ArgsLimit : public GeometryTest, public ::testing::WithParamInterface<LimitRow> {};

TEST_P(ArgsLimit, BuilderSeesTheLimitAndSplitOfItsRule)
{
    const LimitRow& row = GetParam();
    if (row.setter != nullptr) {
        mpi_standin::ScriptGeometry(row.setter, true, row.setSplit);
    }
    auto node = NodeFor(row.op).Build();
    KernelRun run = RunKernel(*node, row.op, row.argsSize);
    ASSERT_EQ(run.args, 0U) << ::testing::PrintToString(ReportLines());
    ASSERT_EQ(run.cmdlist, 0U) << ::testing::PrintToString(ReportLines());
    auto builds = CallsOf(mpi_standin::CallKind::Build);
    ASSERT_EQ(builds.size(), 1U);
    EXPECT_EQ(builds[0].argsLimit, row.limit);
    EXPECT_EQ(builds[0].split, row.split);
    EXPECT_EQ(info_.sqeNum, 1U);
}

std::string RowName(const ::testing::TestParamInfo<LimitRow>& info)
{
    return std::string(info.param.op) + "_" + std::to_string(info.param.argsSize) +
           (info.param.setSplit ? "_SplitSet" : "_SplitLeft");
}

INSTANTIATE_TEST_SUITE_P(GeometryOps, ArgsLimit, ::testing::ValuesIn(Rows()), RowName);

}  // namespace
}  // namespace vixo_test
