// What every geometry op type of this table shares: a source picture the descriptor refuses ends
// the arguments with the kernel's own report, before any destination is built or input is read; a
// task area too small for the descriptor is refused before the builder writes it.

#include <gmock/gmock.h>

#include "geometry_fixture.h"

namespace vixo_test {
namespace {

struct SourceRow {
    const char* op;
    const char* report;  // the kernel's own, after the descriptor's
};

// Failure messages name the row.
void PrintTo(const SourceRow& row, std::ostream* os)
{
    *os << row.op;
}

class EveryGeometryOp : public GeometryTest, public ::testing::WithParamInterface<SourceRow> {};

TEST_P(EveryGeometryOp, RefusedSourceEndsTheArgumentsWithTheKernelsReport)
{
    const SourceRow& row = GetParam();
    auto node = NodeFor(row.op).Build();
    // A five-dimensional input is no picture.
    kort::Shape& storage = node->TensorAt(0).storageShape.MutableStorageShape();
    storage.SetDimNum(5);
    storage.SetDim(4, 3);
    EXPECT_EQ(RunKernel(*node, row.op).args, 0xFFFFFFFFU);
    auto reports = ReportLines();
    ASSERT_GE(reports.size(), 2U);
    EXPECT_THAT(reports.front(), ::testing::StartsWith("EN0001 value=5 param=dimNum"));
    EXPECT_EQ(reports.back(), std::string("EN9999 ") + row.report);
    // The descriptor records every picture it describes; none was, the destination included.
    for (const std::string& text : LogTexts()) {
        EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("Get pic format"))) << "a picture was described";
    }
    EXPECT_TRUE(mpi_standin::GeometryCalls().empty());
}

// The exported launch interface takes task areas from 1 byte: one smaller than the descriptor the
// builder writes is refused before the builder runs, and one of exactly 64 bytes is enough.
TEST_P(EveryGeometryOp, TaskAreaBelowOneDescriptorIsRefusedBeforeTheBuilder)
{
    const SourceRow& row = GetParam();
    workspace_ = {Addr(0xe0000000), Addr(0xe1000000)};  // the perspective table's blocks
    workspaceSizes_ = {320 * 240 * 8, 320 * 240 * 8};
    auto node = NodeFor(row.op).Build();
    EXPECT_EQ(RunKernel(*node, row.op, 204800, 16).cmdlist, 0xFFFFFFFFU);
    EXPECT_THAT(ReportLines(), ::testing::Contains("EN0001 value=16 param=sqeSize reason=The task area of 16 bytes "
                                                   "can not hold 64 bytes of task descriptors."));
    EXPECT_TRUE(CallsOf(mpi_standin::CallKind::Build).empty());
    for (const Vixo::Sqe& sqe : area_) {
        EXPECT_THAT(sqe.words, ::testing::Each(0U)) << "the area was written";
    }
    node = NodeFor(row.op).Build();
    EXPECT_EQ(RunKernel(*node, row.op, 204800, 64).cmdlist, 0U) << ::testing::PrintToString(ReportLines());
    EXPECT_EQ(area_[0].words[0], mpi_standin::kDescriptorMagic);
}

INSTANTIATE_TEST_SUITE_P(
    GeometryOps, EveryGeometryOp,
    ::testing::Values(SourceRow{"Crop", "Build src pic info fail."}, SourceRow{"CropAndResize", "Build src pic info fail."},
                      SourceRow{"CropAndResizeV2", "Build src pic info fail."},
                      SourceRow{"ImgCrop", "Get src or dst pic info fail."}, SourceRow{"Resize", "Build src pic info fail."},
                      SourceRow{"ResizeV2", "Build src pic info fail."}, SourceRow{"ResizeBicubic", "Build src pic info fail."},
                      SourceRow{"ResizeBilinearV2", "Build src pic info fail."},
                      SourceRow{"ResizeNearestNeighborV2", "Build src pic info fail."},
                      SourceRow{"PadV3D", "Build src pic info fail."}, SourceRow{"ReverseV2", "Build src pic info fail."},
                      SourceRow{"Rotate", "Build src or dst pic info failed."},
                      SourceRow{"WarpAffineV2", "Build src or dst pic info fail."},
                      SourceRow{"WarpPerspective", "build src or dst pic info failed."}),
    [](const ::testing::TestParamInfo<SourceRow>& info) { return std::string(info.param.op); });

}  // namespace
}  // namespace vixo_test
