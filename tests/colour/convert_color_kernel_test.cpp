#include "colour/ConvertColorKernel.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "colour_fixture.h"
#include "framework/StaticGraphOpsDesc.h"
#include "record_match.h"

namespace {

using mpi_standin::CallKind;
using vixo_test::Addr;
using vixo_test::ReportLines;
using vixo_test::RgbTensor;
using vixo_test::StaticOp;

// Returned by either step when the kernel itself refuses. A failure of the builder keeps its own
// code instead, such as 0x7002.
constexpr uint32_t kFailed = 0xFFFFFFFFU;

// A 640x480 packed picture at 0xA0 converted into a planar one at 0xB0.
std::shared_ptr<Vixo::VixoOpsDesc> PlanarFromPacked()
{
    // The addresses follow the order inputs, then outputs, so 0xA0 belongs to the source and 0xB0
    // to the destination.
    return std::make_shared<Vixo::StaticGraphOpsDesc>(
        StaticOp("YUVToRGB", {RgbTensor(480, 640)}, {RgbTensor(480, 640, ko::FORMAT_NCHW)}),
        std::vector<void*>{Addr(0xA0), Addr(0xB0)});
}

// The kernel class itself, over the static descriptor.
class ConvertColor : public vixo_test::ColourTest {
protected:
    void SetUp() override
    {
        ColourTest::SetUp();
        // info_ keeps a raw pointer into args_ together with its size, so args_ must not be
        // resized after this.
        info_ = VixoSqeInfo{area_, sizeof(area_), vixo_test::kTaskCountBefore, args_.data(), static_cast<uint32_t>(args_.size())};
    }

    uint32_t Run(Vixo::ConvertColorKernel& kernel)
    {
        // A failure here is recorded and returned at once, because the second step depends on the
        // pictures this one reads. Tests that expect the first step to fail therefore call
        // BuildVixoArgs themselves.
        const uint32_t built = kernel.BuildVixoArgs(PlanarFromPacked());
        EXPECT_EQ(built, 0U);
        return built != 0 ? built : kernel.BuildCmdlistBySqeInfo(info_);
    }
};

TEST_F(ConvertColor, ExecutorIsSetWithTheDestinationBeforeItsCheckAndBuildsOverBothPictures)
{
    Vixo::ConvertColorKernel kernel;
    ASSERT_EQ(Run(kernel), 0U);
    // The planar destination has a stride of 640, one byte per pixel in each plane, and a size of
    // 640 * 480 * 3 = 921600. The packed source below has a stride of 640 * 3 = 1920.
    const std::vector<std::pair<std::string, std::string>> settings = {
        {"SetUserPara", "fullRange=0 csc=none dst=addr=0xb0 size=921600 w=640 h=480 ws=640 hs=480 fmt=69"}};
    auto calls = mpi_standin::Calls();
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_EQ(calls[0].kind, CallKind::Check);
    EXPECT_EQ(calls[0].executor, "ConvertColorExecutor");
    EXPECT_EQ(calls[0].name, "CheckUserPara");
    // The settings are those recorded when the check was made, so finding the destination among
    // them shows it was set beforehand.
    EXPECT_EQ(calls[0].settings, settings);
    EXPECT_EQ(calls[0].checker, kernel.GetVixoKernelParamChecker());
    EXPECT_EQ(calls[0].src.picture_address, Addr(0xA0));
    EXPECT_EQ(calls[0].src.picture_format, PIXEL_FORMAT_RGB_888);
    EXPECT_EQ(calls[0].src.picture_width_stride, 1920U);
    EXPECT_EQ(calls[0].dst.picture_address, Addr(0xB0));
    EXPECT_EQ(calls[1].kind, CallKind::Build);
    EXPECT_EQ(calls[1].settings, settings);
    EXPECT_EQ(calls[1].argsLimit, 20480U);
    EXPECT_FALSE(calls[1].split);
    EXPECT_EQ(area_[0].words[0], mpi_standin::kDescriptorMagic);
    EXPECT_EQ(info_.sqeNum, vixo_test::kTaskCountBefore) << "the task count is not the kernel's to change";
    EXPECT_TRUE(ReportLines().empty());
}

TEST_F(ConvertColor, RefusedPicturesBuildNothing)
{
    // With the check refusing, the recording must end at that one call and the first descriptor
    // word must stay 0, where a successful build leaves the magic value.
    mpi_standin::ScriptCheck("CheckUserPara", false);
    Vixo::ConvertColorKernel kernel;
    EXPECT_EQ(Run(kernel), kFailed);
    auto calls = mpi_standin::Calls();
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].kind, CallKind::Check);
    EXPECT_EQ(area_[0].words[0], 0U);
    EXPECT_EQ(ReportLines(), std::vector<std::string>{"EN9999 Check convert color para fail, please check."});
    auto errors = vixo_test::LogTexts(DLOG_ERROR);
    ASSERT_EQ(errors.size(), 1U);
    // The line number is taken from the record itself and the thread id from the running thread,
    // so the comparison covers the remaining fields and survives edits that move the kernel's
    // lines.
    EXPECT_EQ(errors[0], vixo_test::ErrorRecord("ConvertColorKernel", "BuildCmdlistBySqeInfo",
                                                vixo_test::LineIn(errors[0]),
                                                std::to_string(static_cast<int32_t>(syscall(SYS_gettid))),
                                                "0xa0078015", "Check convert color para fail, please check."));
}

// The division is an integer one: 204800 bytes give 20480 and 9 bytes give 0. The scripted 0x55
// must come back as it is, not turned into the kernel's own failure value.
TEST_F(ConvertColor, CommandListLimitIsATenthOfTheArgumentsAndTheBuilderResultPassesUnchanged)
{
    struct Case {
        uint32_t argsSize;
        uint32_t scripted;
        uint32_t limit;
        uint32_t result;
    };
    // 9 bytes leave a limit of 0, which the stand-in's builder refuses as too small (0x7002).
    for (const Case& c : {Case{204800, 0, 20480, 0}, Case{9, 0, 0, 0x7002}, Case{204800, 0x55, 20480, 0x55}}) {
        vixo_test::ClearRecorded();
        mpi_standin::ScriptBuild({c.scripted, 1, {}});
        info_.argsSize = c.argsSize;
        Vixo::ConvertColorKernel kernel;
        EXPECT_EQ(Run(kernel), c.result) << c.argsSize;
        auto calls = mpi_standin::Calls();
        ASSERT_EQ(calls.size(), 2U);
        EXPECT_EQ(calls[1].argsLimit, c.limit);
        EXPECT_TRUE(ReportLines().empty()) << "the builder's failure is the adapter's to report";
    }
}

TEST_F(ConvertColor, MissingProcessorFailsBeforeAnyExecutorIsMade)
{
    // The processor is missing only while the kernel is constructed. Since the run still fails
    // after it is available again, the kernel must have obtained it in its constructor. Run also
    // expects BuildVixoArgs to succeed, which places the failure in the second step.
    mpi_standin::SetProcessorAvailable(false);
    Vixo::ConvertColorKernel kernel;
    mpi_standin::SetProcessorAvailable(true);
    EXPECT_EQ(Run(kernel), kFailed);
    EXPECT_TRUE(mpi_standin::Calls().empty());
    EXPECT_EQ(ReportLines(), std::vector<std::string>{"EN9999 imcProcessor_ is nullptr"});
}

TEST_F(ConvertColor, SourceIsReadBeforeTheDestinationAndEachFailureIsNamed)
{
    struct Case {
        const char* what;
        std::shared_ptr<ko::OpDesc> op;
        std::vector<std::string> reports;
    };
    // Only the format differs from a usable source, so the format is what gets refused.
    ko::KoTensorDesc nd = RgbTensor(480, 640);
    nd.SetFormat(ko::FORMAT_ND);
    const std::vector<Case> cases = {
        // No output description: had the destination been read, it would add its own report.
        {"source refused", StaticOp("YUVToRGB", {nd}, {}),
         {"EN0001 value=2 param=koFmt reason=fmt 2 is not supported\n", "EN9999 Get src pic shape fail.\n",
          "EN9999 Build src pic info fail."}},
        {"destination missing", StaticOp("YUVToRGB", {RgbTensor(480, 640)}, {}),
         {"EN0003 param=opDesc_->GetOutputDesc(0)", "EN9999 Build dst pic info fail."}},
    };
    for (const auto& c : cases) {
        vixo_test::ClearRecorded();
        Vixo::ConvertColorKernel kernel;
        // Both addresses are present in both cases, so the second failure comes from the missing
        // output description and not from a missing address.
        auto desc = std::make_shared<Vixo::StaticGraphOpsDesc>(c.op, std::vector<void*>{Addr(0xA0), Addr(0xB0)});
        EXPECT_EQ(kernel.BuildVixoArgs(desc), kFailed) << c.what;
        EXPECT_EQ(ReportLines(), c.reports) << c.what;
    }
}

}  // namespace
