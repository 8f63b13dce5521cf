/*
 * Takes YUVToRGB from a picture description to a launched task on two roads. StaticRoad wraps an
 * op description and raw addresses in a StaticGraphOpsDesc, calls the adapter directly and
 * launches the descriptor itself, while RuntimeRoad builds a node and lets the driver run the host
 * kernels. Both read the results from the recorded builds, launches and reports. The failure cases
 * script the check or the builder before the run and compare the chain of reports.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "colour_fixture.h"
#include "framework/GraphVixoAdaptApi.h"
#include "framework/GraphVixoAdapter.h"
#include "framework/StaticGraphOpsDesc.h"

namespace {

using mpi_standin::CallKind;
using vixo_test::Addr;
using vixo_test::CallsOf;
using vixo_test::Fields;
using vixo_test::ReportLines;
using vixo_test::RgbTensor;
using vixo_test::StaticOp;

// The same bits as -1, which is how the adapter's reports print it ("ret = -1").
constexpr uint32_t kFailed = 0xFFFFFFFFU;

class StaticRoad : public vixo_test::ColourTest {
protected:
    // Runs one request through the adapter. The info structure is filled anew each time, because a
    // request writes its task count there and a launch afterwards reads it.
    uint32_t Build(const std::shared_ptr<ko::OpDesc>& op, const std::vector<void*>& io)
    {
        std::shared_ptr<Vixo::VixoOpsDesc> desc = std::make_shared<Vixo::StaticGraphOpsDesc>(op, io);
        info_ = VixoSqeInfo{area_, sizeof(area_), 1, args_.data(), static_cast<uint32_t>(args_.size())};
        return Vixo::GraphVixoAdapter::Instance().BuildCmdlist(desc, info_);
    }
};

TEST_F(StaticRoad, CallerBuildsThroughTheExportedAdapterAndLaunchesTheDescriptor)
{
    auto op = StaticOp("YUVToRGB", {RgbTensor(1080, 1920)}, {RgbTensor(1080, 1920, ko::FORMAT_NCHW)});
    ASSERT_EQ(Build(op, {Addr(0xA0), Addr(0xB0)}), 0U);
    auto builds = CallsOf(CallKind::Build);
    ASSERT_EQ(builds.size(), 1U);
    EXPECT_EQ(builds[0].executor, "ConvertColorExecutor");
    // The fields are address, size, width, height, width stride, height stride and format. The
    // size is 1920 * 1080 * 3 = 6220800. The packed source has a stride of 1920 * 3 = 5760, the
    // planar destination one of 1920.
    EXPECT_EQ(Fields(builds[0].src), (std::vector<uint64_t>{0xA0, 6220800, 1920, 1080, 5760, 1080, 12}));
    EXPECT_EQ(Fields(builds[0].dst), (std::vector<uint64_t>{0xB0, 6220800, 1920, 1080, 1920, 1080, 69}));
    EXPECT_EQ(info_.sqeNum, 1U);

    void* stream = Addr(0x5EA);
    // The launch takes the area and the count just as the build left them, so the two source and
    // destination addresses must turn up again in the launched descriptor.
    ASSERT_EQ(Vixo::TarvoBatchTaskLaunch(area_, info_.sqeNum, stream), 0U);
    auto launches = CallsOf(CallKind::LaunchOne);
    ASSERT_EQ(launches.size(), 1U);
    EXPECT_EQ(launches[0].stream, stream);
    EXPECT_EQ(launches[0].sqes[0].words[0], mpi_standin::kDescriptorMagic);
    EXPECT_EQ(launches[0].sqes[0].words[2], 0xA0U);  // the stand-in writes the source address there
    EXPECT_EQ(launches[0].sqes[0].words[4], 0xB0U);
    EXPECT_TRUE(ReportLines().empty());
}

// Each case breaks one stage, and the whole list of reports is compared, so an extra, missing or
// reordered one fails. Picture errors end in the adapter's "args fail" report, while a refused
// check or a failed builder ends in "cmdlist fail".
TEST_F(StaticRoad, FailuresLeaveAChainOfReportsFromTheCauseOutwards)
{
    ko::KoTensorDesc nd = RgbTensor(480, 640);
    // The shape stays a valid picture and just the format changes, so the refusal can come from
    // the format alone.
    nd.SetFormat(ko::FORMAT_ND);
    struct Case {
        const char* what;
        std::shared_ptr<ko::OpDesc> op;
        std::vector<void*> io;
        bool checkPasses;
        uint32_t builderResult;
        std::vector<std::string> reports;
    };
    const std::vector<Case> cases = {
        {"FORMAT_ND source", StaticOp("YUVToRGB", {nd}, {RgbTensor(480, 640)}), {Addr(0xA0), Addr(0xB0)}, true, 0,
         {"EN0001 value=2 param=koFmt reason=fmt 2 is not supported\n", "EN9999 Get src pic shape fail.\n",
          "EN9999 Build src pic info fail.", "EN9999 Build kernel [YUVToRGB] args fail, ret = -1\n"}},
        {"no address for the output", StaticOp("YUVToRGB", {RgbTensor(480, 640)}, {RgbTensor(480, 640)}),
         {Addr(0xA0)}, true, 0,
         {"EN0001 value=1 param=firstOutIndex reason=Can't obtain the output pic addr.",
          "EN9999 Build dst pic info fail.", "EN9999 Build kernel [YUVToRGB] args fail, ret = -1\n"}},
        {"executor refuses", StaticOp("YUVToRGB", {RgbTensor(480, 640)}, {RgbTensor(480, 640)}),
         {Addr(0xA0), Addr(0xB0)}, false, 0,
         {"EN9999 Check convert color para fail, please check.",
          "EN9999 Build kernel [YUVToRGB] cmdlist fail, ret = -1\n"}},
        {"builder fails", StaticOp("YUVToRGB", {RgbTensor(480, 640)}, {RgbTensor(480, 640)}),
         {Addr(0xA0), Addr(0xB0)}, true, 0x55, {"EN9999 Build kernel [YUVToRGB] cmdlist fail, ret = 85\n"}},
        {"no op type", StaticOp("", {RgbTensor(480, 640)}, {RgbTensor(480, 640)}), {Addr(0xA0), Addr(0xB0)}, true,
         0, {"EN9999 Kernel [] is not supported."}},
    };
    for (const auto& c : cases) {
        vixo_test::ClearRecorded();
        // Both scripts are set in every round, passing values included, so no case depends on what
        // an earlier one left behind.
        mpi_standin::ScriptCheck("CheckUserPara", c.checkPasses);
        mpi_standin::ScriptBuild({c.builderResult, 1, {}});
        // The caller gets the same value whatever went wrong. For the failing builder, 0x55
        // appears as 85 in the report but is not returned.
        EXPECT_EQ(Build(c.op, c.io), kFailed) << c.what;
        EXPECT_EQ(ReportLines(), c.reports) << c.what;
    }
}

class RuntimeRoad : public vixo_test::ColourTest {
protected:
    // A semi-planar YUV 4:2:0 picture (format word 45 with sub-format 1) into packed RGB.
    static std::unique_ptr<vixo_test::Node> Nv12ToRgb(std::vector<int64_t> inputDims = {1, 480, 640, 1})
    {
        vixo_test::TensorSpec in;
        in.dims = inputDims;
        // The sub-format sits above the low eight bits: 45 | 256 = 301.
        in.format = static_cast<ko::Format>(45 | (1 << 8));
        vixo_test::TensorSpec out;
        out.dims = {1, 480, 640, 3};
        return vixo_test::NodeBuilder("YUVToRGB").Input(in).Output(out).Build();
    }
};

TEST_F(RuntimeRoad, Nv12NodeRunsFromTheHostKernelsToTheLaunchWithoutWorkspace)
{
    auto node = Nv12ToRgb();
    auto result = driver_.Run(*node);
    EXPECT_EQ(result.createResult, 0U);
    EXPECT_EQ(result.workspaceResult, 0U);
    EXPECT_TRUE(result.workspaceSizes.empty());
    ASSERT_EQ(result.taskResults, std::vector<uint32_t>{0});

    auto builds = CallsOf(CallKind::Build);
    ASSERT_EQ(builds.size(), 1U);
    const auto src = reinterpret_cast<uintptr_t>(node->TensorAddress(0));
    const auto dst = reinterpret_cast<uintptr_t>(node->TensorAddress(1));
    // Semi-planar 4:2:0 takes one and a half bytes per pixel: 640 * 480 * 3 / 2 = 460800, with a
    // stride of 640. The RGB output takes 640 * 480 * 3 = 921600 bytes, with a stride of 1920.
    EXPECT_EQ(Fields(builds[0].src), (std::vector<uint64_t>{src, 460800, 640, 480, 640, 480, 1}));
    EXPECT_EQ(Fields(builds[0].dst), (std::vector<uint64_t>{dst, 921600, 640, 480, 1920, 480, 12}));
    EXPECT_EQ(builds[0].argsLimit, 20480U);
    auto launches = CallsOf(CallKind::LaunchOne);
    ASSERT_EQ(launches.size(), 1U);
    EXPECT_EQ(launches[0].stream, node->Stream());
    EXPECT_EQ(launches[0].sqes[0].words[0], mpi_standin::kDescriptorMagic);
    EXPECT_TRUE(ReportLines().empty());
}

TEST_F(RuntimeRoad, RefusedPicturesEndTheTaskWithoutALaunch)
{
    struct Case {
        const char* what;
        std::vector<int64_t> inputDims;
        bool checkPasses;
        std::vector<std::string> kernelReports;  // the kernel's and the adapter's, in this order
    };
    const std::vector<Case> cases = {
        {"five-dimensional source", {1, 1, 480, 640, 1}, true,
         {"EN9999 Build src pic info fail.", "EN9999 Build kernel [YUVToRGB] args fail, ret = -1\n"}},
        {"executor refuses", {1, 480, 640, 1}, false,
         {"EN9999 Check convert color para fail, please check.",
          "EN9999 Build kernel [YUVToRGB] cmdlist fail, ret = -1\n"}},
    };
    for (const auto& c : cases) {
        vixo_test::ClearRecorded();
        mpi_standin::ScriptCheck("CheckUserPara", c.checkPasses);
        auto node = Nv12ToRgb(c.inputDims);
        // The whole vector is compared, so there must be exactly one task result and it must be
        // the failure value.
        EXPECT_EQ(driver_.Run(*node).taskResults, std::vector<uint32_t>{kFailed}) << c.what;
        EXPECT_TRUE(CallsOf(CallKind::LaunchOne).empty()) << c.what;
        // The causes come first, then the kernel and the adapter, then the host kernel's own reports.
        auto reports = ReportLines();
        // Looks for the kernel's and the adapter's reports as one unbroken run. Others may come
        // before or after, but one in between would fail the case.
        auto at = std::search(reports.begin(), reports.end(), c.kernelReports.begin(), c.kernelReports.end());
        EXPECT_NE(at, reports.end()) << c.what;
    }
}

}  // namespace
