// Configuration inputs that are missing, empty-handed or short: each refusal with its reports, and
// the kernel failing before it reads its pictures.

#include <gmock/gmock.h>

#include <functional>
#include <map>

#include "colour_fixture.h"
#include "framework/VixoKernelRegister.h"
#include "framework/VixoOpsDesc.h"
#include "record_match.h"

namespace vixo_test {
namespace {

// Fails without writing the result, so a reader has to judge the return code before it looks at
// the pointer. In the cases using it for a float input, the tensor itself is found and the report
// names the value, such as delta, rather than the tensor.
uint32_t FailingManager(const void*, uint32_t, void**)
{
    return 1;
}

// Reports success yet hands back a null address. A reader that trusted the return code alone would
// go on to dereference it; the case using it expects the same kind of report, EN0003
// param=meanPtr, as an outright failure would give.
uint32_t NullAnsweringManager(const void*, uint32_t, void** result)
{
    *result = nullptr;
    return 0;
}

// Three distinct values, so a test can tell which element was read: the hue test expects 0.75, the
// first. The array has static storage, so the pointer handed out stays valid after the manager
// returns.
float g_translated[3] = {0.75F, 0.5F, 0.25F};

// Succeeds for every operation, but gives the values for operation 0 alone; a reader asking with
// another operation gets null.
uint32_t TranslatingManager(const void*, uint32_t operation, void** result)
{
    *result = operation == 0 ? g_translated : nullptr;
    return 0;
}

// Managers that count their calls: one without an answer, one that answers its own values.
int g_managerCalls = 0;
// The count lives at namespace scope because a plain function has no state of its own, so a test
// must set it to zero before relying on it.
uint32_t CountedFailingManager(const void*, uint32_t, void**)
{
    ++g_managerCalls;
    return 1;
}
// Counts first and then delegates, so the answer is the same as without counting.
uint32_t CountedTranslatingManager(const void* addr, uint32_t operation, void** result)
{
    ++g_managerCalls;
    return TranslatingManager(addr, operation, result);
}

// One refused configuration. The picture is already input 0 when inputs runs, so the first tensor
// it adds becomes input 1; adding nothing leaves the output in that slot.
struct ReaderCase {
    const char* name;
    const char* op;
    // Builds the node's inputs after the picture; the output and attributes follow.
    std::function<void(NodeBuilder&)> inputs;
    // Compared with the complete report list, order included, so a case has to give both the
    // reader's own report and the closing one from the kernel.
    std::vector<std::string> firstReports;
};

// The count and type passed to HostSpec decide how many bytes the tensor claims, not this array: 0
// floats give 0 bytes, one FLOAT16 gives 2 and two floats give 8. Namespace scope lets the
// captureless lambdas in the cases use it when they run later.
const float kOne[3] = {1.0F, 1.0F, 1.0F};
const uint8_t kBytes[3] = {0, 255, 51};

// The address 0x1234 stands for no real object, so a reader that used it directly instead of
// asking the manager would touch invalid memory. The default count of 3 makes 12 bytes of float,
// enough for the inputs that need three values, so the size check is not what refuses them.
TensorSpec Managed(kort::TensorAddrManager manager, int64_t count = 3)
{
    TensorSpec tensorSpec = HostSpec(reinterpret_cast<void*>(0x1234), count);
    tensorSpec.manager = manager;
    return tensorSpec;
}

// The cases follow the stages at which a reader can stop: a missing tensor is reported by the
// tensor's name, an address that cannot be resolved by the value's name, and a short buffer by the
// bytes held and needed. For example, a variance of 2 floats holds 2 * 4 = 8 bytes where 3 * 4 =
// 12 are needed. The function-local static is built on first call, which the suite instantiation
// below triggers during start-up.
const std::vector<ReaderCase>& Cases()
{
    static const std::vector<ReaderCase> cases = {
        {"BrightnessWithoutInput1", "AdjustBrightness", [](NodeBuilder&) {},
         {"EN0003 param=inputTensor", "EN9999 Get AdjustBrightnessCfg info fail."}},
        {"BrightnessV2ManagerFails", "AdjustBrightnessV2", [](NodeBuilder& b) { b.Input(Managed(FailingManager)); },
         {"EN0003 param=factor", "EN9999 Get AdjustBrightnessCfg info fail."}},
        {"BrightnessEmptyTensor", "AdjustBrightness", [](NodeBuilder& b) { b.Input(HostSpec(kOne, 0)); },
         {"EN0001 value=0 param=delta reason=Input delta holds 0 bytes, 4 are needed.",
          "EN9999 Get AdjustBrightnessCfg info fail."}},
        {"BrightnessTwoByteTensor", "AdjustBrightness",
         [](NodeBuilder& b) { b.Input(HostSpec(kOne, 1, ko::DT_FLOAT16)); },
         {"EN0001 value=2 param=delta reason=Input delta holds 2 bytes, 4 are needed.",
          "EN9999 Get AdjustBrightnessCfg info fail."}},
        {"ContrastWithoutMean", "AdjustContrastWithMean", [](NodeBuilder&) {},
         {"EN0003 param=inputMeanTensor", "EN9999 Get adjust contrast WithMean config fail."}},
        {"ContrastMeanOfType2", "AdjustContrastWithMean",
         [](NodeBuilder& b) {
             // Two faults at once show the order of the checks. Were the address resolved first,
             // the failing manager would yield EN0003 param=meanPtr; the expected report is about
             // the type, so that is judged earlier.
             TensorSpec mean = Managed(FailingManager);
             mean.dataType = ko::DT_INT8;
             b.Input(mean).Input(HostSpec(kOne, 1));
         },
         {"EN0001 value=2 param=input mean type reason=VIXO Op AdjustContrastWithMean does not support input mean "
          "with type 2.",
          "EN9999 Get adjust contrast WithMean config fail."}},
        {"ContrastMeanNullAnswer", "AdjustContrastWithMean",
         [](NodeBuilder& b) { b.Input(Managed(NullAnsweringManager)).Input(HostSpec(kOne, 1)); },
         {"EN0003 param=meanPtr", "EN9999 Get adjust contrast WithMean config fail."}},
        {"ContrastUint8MeanOfTwo", "AdjustContrastWithMean",
         [](NodeBuilder& b) { b.Input(HostSpec(kBytes, 2, ko::DT_UINT8)).Input(HostSpec(kOne, 1)); },
         {"EN0001 value=2 param=meanPtr reason=Input meanPtr holds 2 bytes, 3 are needed.",
          "EN9999 Get adjust contrast WithMean config fail."}},
        {"ContrastWithoutFactor", "AdjustContrastWithMean", [](NodeBuilder& b) { b.Input(HostSpec(kOne, 3)); },
         {"EN0003 param=inputFactorTensor", "EN9999 Get adjust contrast WithMean config fail."}},
        {"ContrastFactorManagerFails", "AdjustContrastWithMean",
         [](NodeBuilder& b) { b.Input(HostSpec(kOne, 3)).Input(Managed(FailingManager)); },
         {"EN0003 param=factorPtr", "EN9999 Get adjust contrast WithMean config fail."}},
        {"NormalizeWithoutInputs", "NormalizeV2", [](NodeBuilder&) {},
         {"EN0003 param=input1Tensor", "EN9999 Get Normalize info fail."}},
        {"NormalizeWithoutVariance", "NormalizeV2", [](NodeBuilder& b) { b.Input(HostSpec(kOne, 3)); },
         {"EN0003 param=input2Tensor", "EN9999 Get Normalize info fail."}},
        {"NormalizeMeanManagerFails", "NormalizeV2",
         [](NodeBuilder& b) { b.Input(Managed(FailingManager)).Input(HostSpec(kOne, 3)); },
         {"EN0003 param=mean", "EN9999 Get Normalize info fail."}},
        {"NormalizeShortVariance", "NormalizeV2",
         [](NodeBuilder& b) { b.Input(HostSpec(kOne, 3)).Input(HostSpec(kOne, 2)); },
         {"EN0001 value=8 param=variance reason=Input variance holds 8 bytes, 12 are needed.",
          "EN9999 Get Normalize info fail."}},
        {"HueWithoutInput1", "AdjustHue", [](NodeBuilder&) {}, {"EN0003 param=input1Tensor", "EN9999 Get Hue info fail."}},
        {"HueManagerFails", "AdjustHue", [](NodeBuilder& b) { b.Input(Managed(FailingManager)); },
         {"EN0003 param=delta", "EN9999 Get Hue info fail."}},
        {"SaturationWithoutInput1", "AdjustSaturation", [](NodeBuilder&) {},
         {"EN0003 param=input1Tensor", "EN9999 Get Saturation info fail."}},
        {"SaturationEmptyTensor", "AdjustSaturation", [](NodeBuilder& b) { b.Input(HostSpec(kOne, 0)); },
         {"EN0001 value=0 param=factor reason=Input factor holds 0 bytes, 4 are needed.",
          "EN9999 Get Saturation info fail."}},
        {"SaturationV2WithoutInput1", "AdjustSaturationV2", [](NodeBuilder&) {},
         {"EN0003 param=input1Tensor", "EN9999 Fail to get blending params from Op desc."}},
        {"SaturationV2ManagerFails", "AdjustSaturationV2", [](NodeBuilder& b) { b.Input(Managed(FailingManager)); },
         {"EN0003 param=alpha", "EN9999 Fail to get blending params from Op desc."}},
    };
    return cases;
}

// The reader each op type's kernel runs first.
std::string ReaderOf(const std::string& opType)
{
    // A case for an op type not listed here makes at() throw, so a new op type in the case list
    // needs its reader's name added too.
    static const std::map<std::string, std::string> readers = {
        {"AdjustBrightness", "GetAdjustBrightnessCfg"},
        {"AdjustBrightnessV2", "GetAdjustBrightnessV2Cfg"},
        {"AdjustContrastWithMean", "GetAdjustContrastWithMeanConfig"},
        {"NormalizeV2", "GetNormalizeConfig"},
        {"AdjustHue", "GetHueConfig"},
        {"AdjustSaturation", "GetSaturationConfig"},
        {"AdjustSaturationV2", "GetBlendingConfig"},
    };
    return readers.at(opType);
}

// ColourTest supplies the driver and the recording; the second base adds just the parameter, as it
// is not a test class by itself.
class ConfigReaders : public ColourTest, public ::testing::WithParamInterface<ReaderCase> {};

// Runs BuildVixoArgs for a node with one faulty configuration input and then examines three
// traces: the reports, the source named by each error record, and the absence of any log line
// about a picture.
TEST_P(ConfigReaders, RefuseWithTheirReportsBeforeAnyPicture)
{
    const ReaderCase& c = GetParam();
    NodeBuilder builder(c.op);
    builder.Input(PictureSpec());
    c.inputs(builder);
    // The output sits in the slot after the inputs: it must never be taken for a missing input.
    builder.Output(PictureSpec()).StringAttr("HWC");
    auto node = builder.Build();
    EXPECT_EQ(BuildArgs(*node, c.op), 0xFFFFFFFFU);
    EXPECT_EQ(ReportLines(), c.firstReports);
    // The reader's records name the reader, the last one names the kernel's BuildVixoArgs.
    const std::string file = KernelSourceOf(c.op);
    auto errors = LogTexts(DLOG_ERROR);
    // One record from the reader and one from BuildVixoArgs is the least a refusal leaves. The
    // assertion also has to stop the test here, because back() on an empty list is undefined.
    ASSERT_GE(errors.size(), 2U);
    // Written as i + 1 < size to leave out the last record, which belongs to BuildVixoArgs and is
    // compared separately below.
    for (size_t i = 0; i + 1 < errors.size(); ++i) {
        EXPECT_EQ(SourceOf(errors[i]), file + "/" + ReaderOf(c.op)) << errors[i];
    }
    EXPECT_EQ(SourceOf(errors.back()), file + "/BuildVixoArgs") << errors.back();
    // The output would be too late a place to notice a wrong order, since the call fails either
    // way; the log text of the picture reading shows whether the kernel went on to its pictures.
    for (const auto& text : LogTexts()) {
        EXPECT_EQ(text.find("Get pic format"), std::string::npos) << "a picture was read: " << text;
    }
}

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// ReaderCase. Without it a failing case would be printed as a dump of its bytes.
void PrintTo(const ReaderCase& c, std::ostream* os)
{
    *os << c.name;
}

// The case name becomes part of the test name, so it has to be unique in the list and made of
// letters and digits, without spaces.
INSTANTIATE_TEST_SUITE_P(Refusals, ConfigReaders, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

using ConfigReaderReads = ColourTest;

TEST_F(ConfigReaderReads, AddressManagerAnswerIsTheDataRead)
{
    NodeBuilder builder("AdjustHue");
    builder.Input(PictureSpec()).Input(Managed(TranslatingManager)).Output(PictureSpec());
    auto node = builder.Build();
    ASSERT_EQ(driver_.Run(*node).taskResults, std::vector<uint32_t>{0});
    EXPECT_EQ(BuiltSettings(), std::vector<std::string>{"SetHuePara=delta=0.75"});
}

// The mean's manager fails and the variance's succeeds. Two calls show that both were asked, where
// stopping at the mean would leave the count at 1; the single EN0003 report shows that the mean
// alone was at fault.
TEST_F(ConfigReaderReads, NormalizeResolvesBothAddressesBeforeJudgingEither)
{
    // Other runs in the same process, such as repeated ones, may have left a count behind.
    g_managerCalls = 0;
    NodeBuilder builder("NormalizeV2");
    builder.Input(PictureSpec())
        .Input(Managed(CountedFailingManager))
        .Input(Managed(CountedTranslatingManager))
        .Output(PictureSpec());
    auto node = builder.Build();
    EXPECT_EQ(BuildArgs(*node, "NormalizeV2"), 0xFFFFFFFFU);
    EXPECT_EQ(g_managerCalls, 2) << "the variance's manager was not asked";
    EXPECT_EQ(ReportLines(), (std::vector<std::string>{"EN0003 param=mean", "EN9999 Get Normalize info fail."}));
}

// The size check passes because an INT32 is 4 bytes as well, and the type is not refused.
// Reinterpreting the bits gives a factor of 1, where converting the integer by value would give
// 1065353216.
TEST_F(ConfigReaderReads, FloatInputOfAnotherTypeIsReadAsItsFloatBits)
{
    const int32_t bits[1] = {0x3F800000};  // 1.0f
    NodeBuilder builder("AdjustSaturation");
    builder.Input(PictureSpec()).Input(HostSpec(bits, 1, ko::DT_INT32)).Output(PictureSpec());
    auto node = builder.Build();
    ASSERT_EQ(driver_.Run(*node).taskResults, std::vector<uint32_t>{0});
    EXPECT_EQ(BuiltSettings(), std::vector<std::string>{"SetSatPara=factor=1"});
}

// A descriptor without a runtime context, as a caller with a static op description has: every
// picture is refused, so a kernel that got past its configuration would say so.
class NoContextDesc : public Vixo::VixoOpsDesc {
public:
    explicit NoContextDesc(std::string type) : type_(std::move(type)) {}
    std::string GetType() override { return type_; }
    // The picture getters fail without touching their reference arguments, so no caller may read
    // those after a failure.
    uint32_t GetSrcPicInfo(zu_imc_pic_info&) override { return 0xFFFFFFFFU; }
    uint32_t GetDstPicInfo(zu_imc_pic_info&) override { return 0xFFFFFFFFU; }
    uint32_t GetBatchSrcPicInfo(zu_imc_pic_info*, uint32_t&) override { return 0xFFFFFFFFU; }
    uint32_t GetBatchDstPicInfo(zu_imc_crop_resize_paste_region*, uint32_t&) override { return 0xFFFFFFFFU; }
    // The null context is what each reader meets first; the other overrides just complete the
    // interface.
    kort::VixoContext* GetDesc() override { return nullptr; }
    std::vector<void*> GetIOAddr() override { return {}; }
    uint32_t GetWorkSpaceMem(void*&, uint32_t) override { return 0xFFFFFFFFU; }

private:
    std::string type_;
};

// The reports show what each kernel looks up first. Most start with input 1, GaussianBlur starts
// with its attributes, and RgbToGrayscale goes straight to its source picture, so its report names
// input 0 and the picture information.
TEST_F(ConfigReaderReads, WithoutARuntimeContextEveryReaderFailsBeforeReading)
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"AdjustBrightness", {"EN0003 param=inputTensor", "EN9999 Get AdjustBrightnessCfg info fail."}},
        {"AdjustBrightnessV2", {"EN0003 param=inputTensor", "EN9999 Get AdjustBrightnessCfg info fail."}},
        {"AdjustContrastWithMean", {"EN0003 param=inputMeanTensor", "EN9999 Get adjust contrast WithMean config fail."}},
        {"NormalizeV2", {"EN0003 param=input1Tensor", "EN9999 Get Normalize info fail."}},
        {"AdjustHue", {"EN0003 param=input1Tensor", "EN9999 Get Hue info fail."}},
        {"AdjustSaturation", {"EN0003 param=input1Tensor", "EN9999 Get Saturation info fail."}},
        {"AdjustSaturationV2", {"EN0003 param=input1Tensor", "EN9999 Fail to get blending params from Op desc."}},
        {"GaussianBlur", {"EN0003 param=attrs", "EN9999 Get gaussian blur config fail."}},
        {"RgbToGrayscale", {"EN0003 param=context->GetInputDesc(0)", "EN9999 build src or dst pic info failed."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // The whole report list is compared in each pass, so reports left from the previous op
        // type would break the comparison.
        ClearRecorded();
        std::shared_ptr<Vixo::VixoOpsDesc> desc = std::make_shared<NoContextDesc>(c.first);
        auto kernel = Vixo::VixoKernelRegister::Instance().GetVixoKernel(c.first);
        // An op type that is not registered ends the whole test, not just this pass, because the
        // next line dereferences the kernel.
        ASSERT_NE(kernel, nullptr);
        EXPECT_EQ(kernel->BuildVixoArgs(desc), 0xFFFFFFFFU);
        EXPECT_EQ(ReportLines(), c.second);
    }
}

}  // namespace
}  // namespace vixo_test
