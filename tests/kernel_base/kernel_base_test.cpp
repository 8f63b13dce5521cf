/*
 * Tests what the kernel base class gives every kernel: the shared parameter checker and processor,
 * the limits of graph mode, and the choice of where picture descriptions come from. A probe kernel
 * exposes the members inherited from the base, while a probe descriptor stands between the base
 * and a node's context and logs which getters are called. The picture tests build a node, wrap its
 * context in the descriptor, run GetInOutputPicInfo, and then compare the call log, the pictures
 * and the reports. Recorded logs and reports are global to the process, so they are cleared before
 * each test and again inside loops over cases. The node must outlive the descriptor, which only
 * borrows its context.
 */
#include "framework/VixoKernel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "node_builder.h"
#include "records.h"

namespace {

using vixo_test::LogsEndingWith;
using vixo_test::ReportLines;

// Does no work of its own: BuildVixoArgs just succeeds, and the two getters hand out members
// inherited from the base so that tests can compare their identity.
class ProbeKernel : public Vixo::VixoKernel {
public:
    uint32_t BuildVixoArgs(const std::shared_ptr<Vixo::VixoOpsDesc>&) override { return 0; }
    const Vixo::Imc::ImcParaChecker* Checker() const { return checker_; }
    const std::shared_ptr<Vixo::Imc::ImcProcessor>& Processor() const { return imcProcessor_; }
};

// A descriptor over a given context whose picture getters say what they were asked, mark the
// picture they fill, and fail where a test says.
class ProbeDesc : public Vixo::VixoOpsDesc {
public:
    // The context is borrowed and may be null, which one test uses on purpose.
    explicit ProbeDesc(kort::VixoContext* context) : context_(context) {}

    std::string GetType() override { return "Probe"; }
    uint32_t GetSrcPicInfo(zu_imc_pic_info& pic) override { return Answer("src", pic); }
    uint32_t GetDstPicInfo(zu_imc_pic_info& pic) override { return Answer("dst", pic); }
    // The attribute index is logged as part of the name, for instance "attr-src:3", so a test also
    // sees that the index was passed on unchanged. With baseAttrPath set, the call goes to the
    // base's default instead and nothing is logged.
    uint32_t GetOpPicInfoByAttr(zu_imc_pic_info& pic, bool isInput, uint32_t attrIdx) override
    {
        if (baseAttrPath) {
            return VixoOpsDesc::GetOpPicInfoByAttr(pic, isInput, attrIdx);
        }
        return Answer(std::string(isInput ? "attr-src" : "attr-dst") + ":" + std::to_string(attrIdx), pic);
    }
    uint32_t GetBatchSrcPicInfo(zu_imc_pic_info*, uint32_t&) override { return 0; }
    uint32_t GetBatchDstPicInfo(zu_imc_crop_resize_paste_region*, uint32_t&) override { return 0; }
    kort::VixoContext* GetDesc() override { return context_; }
    std::vector<void*> GetIOAddr() override { return {}; }
    uint32_t GetWorkSpaceMem(void*&, uint32_t) override { return 0; }

    // Getter names in call order, including a getter that then fails.
    std::vector<std::string> asked;
    // Must equal the whole logged name to take effect, index included; empty makes no getter fail.
    std::string failing;
    bool baseAttrPath = false;

private:
    // The name is logged before the failure test, so a failing call is still visible. On success
    // the picture's width becomes the call's position, 1 for the first getter and 2 for the
    // second; on failure the picture is not touched.
    uint32_t Answer(const std::string& what, zu_imc_pic_info& pic)
    {
        asked.push_back(what);
        if (what == failing) {
            return 0xFFFFFFFFU;
        }
        pic.picture_width = static_cast<uint32_t>(asked.size());
        return 0;
    }

    kort::VixoContext* context_;
};

// Input and output share one spec, so the given format is also that of input 0, which decides the
// road.
std::unique_ptr<vixo_test::Node> NodeWithInput(ko::Format format)
{
    vixo_test::TensorSpec tensorSpec;
    tensorSpec.dims = {1, 8, 8, 3};
    tensorSpec.format = format;
    return vixo_test::NodeBuilder("Probe").Input(tensorSpec).Output(tensorSpec).Build();
}

class KernelBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        vixo_test::ClearRecorded();
        // Some tests look for debug records, so the level is lowered to let them through.
        velmarlog::SetEnabledLevel(DLOG_DEBUG);
    }
};

TEST_F(KernelBase, EveryKernelHoldsTheOneGraphModeCheckerAndTheSharedProcessor)
{
    ProbeKernel first;
    ProbeKernel second;
    ASSERT_NE(first.Checker(), nullptr);
    // Comparing addresses, not contents: separate kernels must hold the very same checker.
    EXPECT_EQ(first.Checker(), second.Checker());
    EXPECT_EQ(first.Checker(), first.GetVixoKernelParamChecker());
    EXPECT_EQ(first.Processor(), Vixo::Imc::ImcProcessor::Instance());
    EXPECT_EQ(first.Checker()->GetMode(), 0U);
}

// A capacity that answers everything from its own default table, as the library's base does.
class BaseCapacity : public Vixo::Imc::ImcCapacity {
public:
    BaseCapacity() { table_ = GetImcCapacityDefault(); }
};

TEST_F(KernelBase, GraphModeCapacityOverridesLimitsAndBufferCheckAndKeepsItsDefaultTableElsewhere)
{
    // The temporary kernel is gone after this statement, but the reference stays valid because the
    // checker is shared between kernels and not owned by one.
    const Vixo::Imc::ImcCapacity& graph = ProbeKernel().Checker()->GetCapacity();
    const Vixo::Imc::ImcCapacityTable* table = graph.GetImcCapacityDefault();
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(graph.IsCheckPicBuffer());
    EXPECT_TRUE(BaseCapacity().IsCheckPicBuffer());
    // Compares in the order width alignment, height alignment, maximum width, maximum height.
    auto limitIs = [](const Vixo::Imc::ImcResolutionLimit& l, std::vector<uint32_t> want) {
        return std::vector<uint32_t>{l.widthAlign, l.heightAlign, l.maxWidth, l.maxHeight} == want;
    };
    EXPECT_TRUE(limitIs(graph.GetResolutionLimit4k(), {4, 2, 4096, 8192}));
    EXPECT_TRUE(limitIs(graph.GetResolutionLimit32k(), {4, 2, 32768, 32768}));
    // The plain limit is the 32k record itself, not a copy.
    EXPECT_EQ(&graph.GetResolutionLimit(), &graph.GetResolutionLimit32k());
    EXPECT_EQ(graph.GetStrideLimit().widthAlign, 4U);
    EXPECT_EQ(graph.GetStrideLimit().heightAlign, 2U);
    // The rest is the graph capacity's own default table, which no other object shares.
    EXPECT_EQ(&graph.GetResolutionLimit16k(), &table->resolutionLimit16k);
    EXPECT_EQ(&graph.GetInputFormats(), &table->inputFormats);
    EXPECT_EQ(&graph.GetOutputFormats(), &table->outputFormats);
    EXPECT_NE(BaseCapacity().GetImcCapacityDefault(), table);
}

TEST_F(KernelBase, PictureChecksAnswerAsTheLibraryCheckerWithItsReport)
{
    ProbeKernel kernel;
    // The width of 5000 is above the normal maximum of 4096 but below the wide one of 32768, so
    // the same picture separates the two kinds of check. The address, buffer size and strides are
    // left empty.
    zu_imc_pic_info wide{nullptr, 0, 5000, 1080, 0, 0, PIXEL_FORMAT_RGB_888_PLANAR};
    EXPECT_FALSE(kernel.CheckSrcPicParams(wide));
    EXPECT_FALSE(kernel.CheckDstPicParams(wide));
    EXPECT_TRUE(kernel.Check32kSrcPicParams(wide));
    EXPECT_TRUE(kernel.Check32kDstPicParams(wide));
    EXPECT_TRUE(kernel.Check32kResolutionLimit(32768, 4));
    EXPECT_FALSE(kernel.Check32kResolutionLimit(6, 32769));
    EXPECT_TRUE(kernel.CheckSupportedYUVFormat(PIXEL_FORMAT_YUV_SEMIPLANAR_420));
    EXPECT_FALSE(kernel.CheckSupportedYUVFormat(PIXEL_FORMAT_RGB_888));
    const std::string width = "EN0001 value=5000 param=Pic width reason=pic width should be in [6, 4096], width is 5000.";
    // One report per refusal, in call order. The normal source and destination checks both stop at
    // the width and give the same text, and the checks that pass add nothing.
    EXPECT_EQ(ReportLines(), (std::vector<std::string>{
                                 width, width,
                                 "EN0001 value=32769 param=pic height reason=height is 32769, should be in [4, 32768].",
                                 "EN0001 value=12 param=YUV format reason=Vixo does not supported src format: 12."}));
}

// How GetInOutputPicInfo chooses its road by the whole storage format word of input 0.
struct RoadCase {
    const char* what;
    // The low byte holds the primary format and the bits from 8 upwards the sub-format, so 1 | (2
    // << 8) is 513 and no longer equals the plain NHWC value 1.
    uint32_t formatWord;
    std::string failing;  // the getter that fails, "" for none
    std::vector<std::string> asked;
    std::string report;   // the base's own report, "" for none
    std::string debug;    // the debug record that names the road, "" for none
};

TEST_F(KernelBase, PicturesComeByTheStorageFormatOfInputZero)
{
    const std::string tensors = "Storage format is NHWC or NCHW, get src pic info from op desc.";
    const std::string attr = "Storage format is ND, get src pic info from attr.";
    const std::vector<RoadCase> cases = {
        {"NHWC", 1, "", {"src", "dst"}, "", tensors},
        {"NCHW", 0, "", {"src", "dst"}, "", tensors},
        {"FORMAT_ND", 2, "", {"attr-src:3", "attr-dst:3"}, "", attr},
        {"NHWC, source fails", 1, "src", {"src"}, "EN9999 Fail to get src pic info from op desc.", tensors},
        {"NHWC, destination fails", 1, "dst", {"src", "dst"}, "EN9999 Fail to get dst pic info from op desc.",
         tensors},
        {"ND, source fails", 2, "attr-src:3", {"attr-src:3"}, "EN9999 Fail to get src pic info from attr.", attr},
        {"ND, destination fails", 2, "attr-dst:3", {"attr-src:3", "attr-dst:3"},
         "EN9999 Fail to get dst pic info from attr.", attr},
        {"YUV with a sub-format", 45 | (1 << 8), "", {},
         "EN9999 Fail to get pic info from op desc and attr, please check.", ""},
        // The word is compared whole: sub-format bits over NHWC take neither road.
        {"NHWC with sub-format bits", 1 | (2 << 8), "", {},
         "EN9999 Fail to get pic info from op desc and attr, please check.", ""},
    };
    for (const auto& c : cases) {
        vixo_test::ClearRecorded();
        auto node = NodeWithInput(static_cast<ko::Format>(c.formatWord));
        auto desc = std::make_shared<ProbeDesc>(node->TaskContext());
        desc->failing = c.failing;
        zu_imc_pic_info src{};
        zu_imc_pic_info dst{};
        // The index 3 is what turns up in the logged attribute names; the descriptor road makes no
        // use of it.
        const uint32_t result = ProbeKernel().GetInOutputPicInfo(desc, src, dst, 3);
        EXPECT_EQ(result, c.report.empty() ? 0U : 0xFFFFFFFFU) << c.what;
        EXPECT_EQ(desc->asked, c.asked) << c.what;
        EXPECT_EQ(ReportLines(), c.report.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.report})
            << c.what;
        // Both texts are counted together, so a record naming the wrong road, or a second one, is
        // noticed as well.
        EXPECT_EQ(LogsEndingWith(attr, DLOG_DEBUG).size() + LogsEndingWith(tensors, DLOG_DEBUG).size(),
                  c.debug.empty() ? 0U : 1U)
            << c.what;
        if (!c.debug.empty()) {
            EXPECT_EQ(LogsEndingWith(c.debug, DLOG_DEBUG).size(), 1U) << c.what;
        }
        // The source is always filled first and stays filled when the destination fails.
        EXPECT_EQ(src.picture_width, !c.asked.empty() && c.asked[0] != c.failing ? 1U : 0U) << c.what;
    }
}

TEST_F(KernelBase, WithoutAContextOrAnInputDescriptionThePicturesAreLeftAlone)
{
    // Three ways to have no description of input 0: no context at all, a node with only an output,
    // and a node whose compute node info is missing. They must be indistinguishable to the caller,
    // with the same result and the same report.
    auto outputsOnly = vixo_test::NodeBuilder("Probe").Output(vixo_test::TensorSpec{{1, 8, 8, 3}}).Build();
    auto noInfo = vixo_test::NodeBuilder("Probe").Input(vixo_test::TensorSpec{{1, 8, 8, 3}}).NoComputeNodeInfo().Build();
    for (kort::VixoContext* context : {static_cast<kort::VixoContext*>(nullptr), outputsOnly->TaskContext(),
                                       noInfo->TaskContext()}) {
        vixo_test::ClearRecorded();
        auto desc = std::make_shared<ProbeDesc>(context);
        zu_imc_pic_info src{};
        // An arbitrary mark that no getter would write, so any change to either picture shows.
        src.picture_width = 77;
        zu_imc_pic_info dst = src;
        EXPECT_EQ(ProbeKernel().GetInOutputPicInfo(desc, src, dst, 0), 0xFFFFFFFFU);
        EXPECT_TRUE(desc->asked.empty());
        EXPECT_EQ(src.picture_width, 77U);
        EXPECT_EQ(dst.picture_width, 77U);
        EXPECT_EQ(ReportLines(), std::vector<std::string>{"EN0003 param=context->GetInputDesc(0)"});
    }
}

TEST_F(KernelBase, BaseDefaultOfTheAttributePathSucceedsWithThePicturesAsTheyWere)
{
    auto node = NodeWithInput(ko::FORMAT_ND);
    auto desc = std::make_shared<ProbeDesc>(node->TaskContext());
    // Combined with the ND format, which selects the attribute road, this makes both calls end in
    // the base's own default.
    desc->baseAttrPath = true;
    zu_imc_pic_info src{};
    // The mark is in the height because the probe's own answer writes only the width.
    src.picture_height = 9;
    zu_imc_pic_info dst = src;
    EXPECT_EQ(ProbeKernel().GetInOutputPicInfo(desc, src, dst, 0), 0U);
    EXPECT_EQ(src.picture_height, 9U);
    EXPECT_EQ(dst.picture_height, 9U);
    EXPECT_TRUE(ReportLines().empty());
}

}  // namespace
