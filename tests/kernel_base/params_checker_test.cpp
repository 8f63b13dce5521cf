/*
 * Checks the parameter checker's accepted ranges and formats together with the exact text of each
 * refusal. Most tests describe a case as a deferred check plus the report it should make, and hand
 * a list of them to RunCases, which clears the records, runs the check and compares the result,
 * the reports and the number of log records. The values sit on and just beyond the limits, so a
 * shifted bound or a changed order of checks shows up as a wrong report. The last test looks at
 * one complete error record instead.
 */
#include "framework/VixoKernelParamsChecker.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "record_match.h"
#include "records.h"

namespace {

using Vixo::VixoKernelParamsChecker;
using vixo_test::ReportLines;

// Returns the one shared checker by const reference; the tests keep no state in it.
const VixoKernelParamsChecker& Checker()
{
    return VixoKernelParamsChecker::GetChecker();
}

// Takes the format as a plain number so that values without a name can be tried too. Address,
// buffer size and strides stay 0.
zu_imc_pic_info Pic(uint32_t format, uint32_t width, uint32_t height)
{
    zu_imc_pic_info pic{};
    pic.picture_format = static_cast<zu_pixel_format>(format);
    pic.picture_width = width;
    pic.picture_height = height;
    return pic;
}

class ParamsChecker : public ::testing::Test {
protected:
    void SetUp() override { vixo_test::ClearRecorded(); }
};

// One case: what is checked and the one report it must make ("" when it passes).
struct CheckCase {
    const char* what;
    // Deferred, so that the records can be cleared immediately before the check runs.
    std::function<bool()> check;
    std::string report;
};

// An empty expected report means the check must pass and leave no record; otherwise it must fail
// with exactly that one report. A check that refuses correctly but reports twice is therefore a
// failure.
void RunCases(const std::vector<CheckCase>& cases)
{
    for (const auto& c : cases) {
        vixo_test::ClearRecorded();
        const bool passed = c.check();
        EXPECT_EQ(passed, c.report.empty()) << c.what;
        std::vector<std::string> expected;
        if (!c.report.empty()) {
            expected.push_back(c.report);
        }
        EXPECT_EQ(ReportLines(), expected) << c.what;
        EXPECT_EQ(vixo_test::LogTexts().size(), expected.size()) << c.what << ": one error record per refusal";
    }
}

TEST_F(ParamsChecker, NormalResolutionIsInclusiveAndReportsTheWidthFirst)
{
    // Width and height are captured by value because the inner function runs later, from RunCases,
    // when the parameters of the outer one are gone.
    auto limit = [](uint32_t w, uint32_t h) { return [w, h]() { return Checker().CheckResolutionLimit(w, h); }; };
    auto width = [](const std::string& v) {
        return "EN0001 value=" + v + " param=Pic width reason=pic width should be in [6, 4096], width is " + v + ".";
    };
    auto height = [](const std::string& v) {
        return "EN0001 value=" + v + " param=pic height reason=pic height should be in [4, 8192], height is " + v +
               ".";
    };
    // Both bounds belong to the range: 6 and 4096 pass, 5 and 4097 do not. Where both values are
    // wrong, as in 0x0, just the width is reported, since the check stops at its first failure.
    RunCases({
        {"6x4", limit(6, 4), ""},
        {"4096x8192", limit(4096, 8192), ""},
        {"5x4", limit(5, 4), width("5")},
        {"4097x4", limit(4097, 4), width("4097")},
        {"0x0", limit(0, 0), width("0")},
        {"6x3", limit(6, 3), height("3")},
        {"6x8193", limit(6, 8193), height("8193")},
        {"5000x9000 reports the width only", limit(5000, 9000), width("5000")},
    });
}

TEST_F(ParamsChecker, WideResolutionReachesThirtyTwoThousandWithItsOwnTexts)
{
    auto limit = [](uint32_t w, uint32_t h) { return [w, h]() { return Checker().Check32kResolutionLimit(w, h); }; };
    // The lower bounds, 6 and 4, are those of the normal check; only the upper ones rise, to 32768
    // for both. The wording differs as well, so the two checks cannot be told to share a message
    // without breaking these cases.
    RunCases({
        {"32768x32768", limit(32768, 32768), ""},
        {"6x4", limit(6, 4), ""},
        {"32769x4", limit(32769, 4),
         "EN0001 value=32769 param=pic width reason=width is 32769, should be in [6, 32768]."},
        {"5x4", limit(5, 4), "EN0001 value=5 param=pic width reason=width is 5, should be in [6, 32768]."},
        {"6x32769", limit(6, 32769),
         "EN0001 value=32769 param=pic height reason=height is 32769, should be in [4, 32768]."},
        {"6x3", limit(6, 3), "EN0001 value=3 param=pic height reason=height is 3, should be in [4, 32768]."},
    });
}

TEST_F(ParamsChecker, SourceAndDestinationFormatsArePackedOrPlanarRgbOnly)
{
    std::vector<CheckCase> cases;
    // The source and destination checks accept the same four formats, so each value is tried
    // against both.
    for (uint32_t f : {12U, 69U, 1006U, 1012U}) {
        auto fmt = static_cast<zu_pixel_format>(f);
        cases.push_back({"src accepts", [fmt]() { return Checker().CheckSupportedSrcFormat(fmt); }, ""});
        cases.push_back({"dst accepts", [fmt]() { return Checker().CheckSupportedDstFormat(fmt); }, ""});
    }
    for (uint32_t f : {0U, 1U, 138U, 1010U, 4294967295U}) {
        auto fmt = static_cast<zu_pixel_format>(f);
        const std::string v = std::to_string(f);
        // The two messages differ by a space: none after the colon for the source, one for the
        // destination.
        cases.push_back({"src refuses", [fmt]() { return Checker().CheckSupportedSrcFormat(fmt); },
                         "EN0001 value=" + v + " param=Input pic format reason=Vixo not supported input pic format:" +
                             v + "."});
        cases.push_back({"dst refuses", [fmt]() { return Checker().CheckSupportedDstFormat(fmt); },
                         "EN0001 value=" + v + " param=Output pic format reason=Vixo not supported output pic format: " +
                             v + "."});
    }
    RunCases(cases);
}

TEST_F(ParamsChecker, YuvSetHasItsTwentySevenFormatsAndASignedValueText)
{
    std::vector<CheckCase> cases;
    for (uint32_t f : {0U, 1U, 2U, 3U, 4U, 5U, 6U, 7U, 8U, 9U, 10U, 11U, 20U, 21U, 22U, 55U, 56U, 57U, 58U, 61U, 62U,
                       63U, 64U, 65U, 66U, 1000U, 1001U}) {
        auto fmt = static_cast<zu_pixel_format>(f);
        cases.push_back({"yuv accepts", [fmt]() { return Checker().CheckSupportedYUVFormat(fmt); }, ""});
    }
    // Mostly direct neighbours of the accepted runs: 12 follows 11, 19 and 23 enclose 20 to 22, 59
    // and 60 fill the gap between 58 and 61, and 1002 follows 1001.
    for (uint32_t f : {12U, 19U, 23U, 54U, 59U, 60U, 67U, 1002U}) {
        auto fmt = static_cast<zu_pixel_format>(f);
        const std::string v = std::to_string(f);
        cases.push_back({"yuv refuses", [fmt]() { return Checker().CheckSupportedYUVFormat(fmt); },
                         "EN0001 value=" + v + " param=YUV format reason=Vixo does not supported src format: " + v +
                             "."});
    }
    // The value field prints the format as signed and the reason prints it as unsigned, so the
    // same bits appear as -1 and as 4294967295.
    cases.push_back({"all bits set", []() { return Checker().CheckSupportedYUVFormat(static_cast<zu_pixel_format>(~0U)); },
                     "EN0001 value=-1 param=YUV format reason=Vixo does not supported src format: 4294967295."});
    RunCases(cases);
}

TEST_F(ParamsChecker, PictureChecksTestTheFormatFirstAndTheRangeOfTheirPath)
{
    // A picture of 5000 x 1080 passes the wide destination check and fails the normal one. In the
    // first case both the format and the size are wrong, and the format's report alone shows which
    // is tested first.
    RunCases({
        {"src 1 with width 0 reports the format only", []() { return Checker().CheckSrcPicParams(Pic(1, 0, 0)); },
         "EN0001 value=1 param=Input pic format reason=Vixo not supported input pic format:1."},
        {"src 12 1920x1080", []() { return Checker().CheckSrcPicParams(Pic(12, 1920, 1080)); }, ""},
        {"32k dst 69 5000x1080", []() { return Checker().Check32kDstPicParams(Pic(69, 5000, 1080)); }, ""},
        {"dst 69 5000x1080", []() { return Checker().CheckDstPicParams(Pic(69, 5000, 1080)); },
         "EN0001 value=5000 param=Pic width reason=pic width should be in [6, 4096], width is 5000."},
        {"32k src 1012 40000x4", []() { return Checker().Check32kSrcPicParams(Pic(1012, 40000, 4)); },
         "EN0001 value=40000 param=pic width reason=width is 40000, should be in [6, 32768]."},
        {"32k dst 138", []() { return Checker().Check32kDstPicParams(Pic(138, 100, 100)); },
         "EN0001 value=138 param=Output pic format reason=Vixo not supported output pic format: 138."},
        {"dst 1006 6x8193", []() { return Checker().CheckDstPicParams(Pic(1006, 6, 8193)); },
         "EN0001 value=8193 param=pic height reason=pic height should be in [4, 8192], height is 8193."},
        // Strides, buffer size and address are the executors' business, not looked at here.
        {"src with no strides, size or address", []() { return Checker().CheckSrcPicParams(Pic(12, 640, 480)); },
         ""},
        {"dst with strides and size far off", []() {
             zu_imc_pic_info pic = Pic(69, 640, 480);
             pic.picture_width_stride = 1;
             pic.picture_height_stride = 0xFFFFFFFFU;
             pic.picture_buffer_size = 7;
             // The same picture must pass both the normal and the wide check, although its row
             // stride of 1 is far below the width of 640.
             return Checker().CheckDstPicParams(pic) && Checker().Check32kDstPicParams(pic);
         },
         ""},
    });
}

TEST_F(ParamsChecker, ErrorRecordCarriesTheCheckerFileFunctionAndInvalidValueCode)
{
    // Both dimensions are out of range, yet exactly one error record is expected below, the one
    // for the width.
    EXPECT_FALSE(Checker().CheckResolutionLimit(5000, 9000));
    auto texts = vixo_test::LogTexts(DLOG_ERROR);
    ASSERT_EQ(texts.size(), 1U);
    // The kernel's thread id, read through the raw system call, has to match the id in the record,
    // so the check must run on this same thread.
    const std::string tid = std::to_string(static_cast<int32_t>(syscall(SYS_gettid)));
    // The line number is taken from the record itself, so the test does not depend on where the
    // check stands in its source file, while the other parts of the record are compared exactly.
    EXPECT_EQ(texts[0], vixo_test::ErrorRecord("VixoKernelParamsChecker", "CheckResolutionLimit",
                                               vixo_test::LineIn(texts[0]), tid, "0xa0078003",
                                               "value [5000] for [Pic width] is invalid. pic width should be in [6, "
                                               "4096], width is 5000."));
}

}  // namespace
