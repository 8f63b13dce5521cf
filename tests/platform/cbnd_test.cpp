/*
 * Pins what bounded string, memory, print and scan calls return and what they leave in the
 * destination. Copy, concatenation and fill calls answer 0 on success, while print and scan calls
 * give a count or a negative value. Several tests run calls in sequence on one buffer, so later
 * expectations can rest on what an earlier call left.
 */
#include "cbnd/cbnd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

namespace {

TEST(CbndStrings, CopyFailsWhenSourceDoesNotFitAndLeavesEmptyString)
{
    char buf[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(strcpy_s(buf, sizeof(buf), "abc"), 0);
    EXPECT_STREQ(buf, "abc");
    // "abc" and its terminator fill the 4 bytes; "abcd" needs 5 and is refused, not shortened.
    EXPECT_NE(strcpy_s(buf, sizeof(buf), "abcd"), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_NE(strcpy_s(buf, 0, "a"), 0);
    EXPECT_NE(strcpy_s(buf, sizeof(buf), nullptr), 0);
}

TEST(CbndStrings, BoundedCopyAndConcatenation)
{
    char buf[8];
    EXPECT_EQ(strncpy_s(buf, sizeof(buf), "abcdefghij", 3), 0);
    EXPECT_STREQ(buf, "abc");
    // 3 + 4 characters and the terminator fill all 8 bytes. One more is refused, and the text
    // already there is lost too.
    EXPECT_EQ(strncat_s(buf, sizeof(buf), "defg", 4), 0);
    EXPECT_STREQ(buf, "abcdefg");
    EXPECT_NE(strncat_s(buf, sizeof(buf), "h", 1), 0);
    EXPECT_STREQ(buf, "");
}

TEST(CbndMemory, CopyRefusesTooLongCountAndClearsDestination)
{
    unsigned char dst[4] = {1, 2, 3, 4};
    const unsigned char src[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_NE(memcpy_s(dst, sizeof(dst), src, sizeof(src)), 0);
    EXPECT_EQ(std::memcmp(dst, "\0\0\0\0", 4), 0);
    EXPECT_EQ(memcpy_s(dst, sizeof(dst), src, 4), 0);
    EXPECT_EQ(dst[3], 9);
    // Source bytes 1-2 and destination bytes 0-1 share byte 1.
    EXPECT_NE(memcpy_s(dst, sizeof(dst), dst + 1, 2), 0);  // overlapping
}

TEST(CbndMemory, SetRefusesCountBeyondDestination)
{
    unsigned char dst[4] = {};
    // The stated size of 2 is filled before the error is returned; bytes beyond it stay as they
    // were.
    EXPECT_NE(memset_s(dst, 2, 7, 4), 0);
    EXPECT_EQ(dst[1], 7);
    EXPECT_EQ(dst[2], 0);
    EXPECT_EQ(memset_s(dst, 4, 5, 4), 0);
    EXPECT_EQ(dst[3], 5);
}

struct PrintCase {
    const char* name;
    size_t size;
    const char* arg;
    int sprintfResult;
    int snprintfResult;
    int truncatedResult;
    const char* truncatedText;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes.
void PrintTo(const PrintCase& c, std::ostream* os)
{
    *os << c.name;
}

class CbndPrint : public ::testing::TestWithParam<PrintCase> {};

TEST_P(CbndPrint, ResultsAndTexts)
{
    const PrintCase& c = GetParam();
    char buf[16];
    EXPECT_EQ(sprintf_s(buf, c.size, "%s", c.arg), c.sprintfResult);
    // The count leaves one byte for the terminator. All three calls write the same buffer, so the
    // text checked belongs to the last.
    EXPECT_EQ(snprintf_s(buf, c.size, c.size - 1, "%s", c.arg), c.snprintfResult);
    EXPECT_EQ(snprintf_truncated_s(buf, c.size, "%s", c.arg), c.truncatedResult);
    EXPECT_STREQ(buf, c.truncatedText);
}

INSTANTIATE_TEST_SUITE_P(Cases, CbndPrint,
    ::testing::Values(PrintCase{"fits", 8, "abc", 3, 3, 3, "abc"},
                      PrintCase{"exactFit", 4, "abc", 3, 3, 3, "abc"},
                      PrintCase{"oneTooLong", 4, "abcd", -1, -1, 3, "abc"},
                      PrintCase{"empty", 4, "", 0, 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CbndPrint, SnprintfRefusesCountNotBelowBufferSize)
{
    char buf[4];
    EXPECT_LT(snprintf_s(buf, sizeof(buf), sizeof(buf), "%d", 1), 0);
}

TEST(CbndScan, NumericConversionsOnlyAndStringConversionsRefused)
{
    int a = 0;
    unsigned long b = 0;
    EXPECT_EQ(sscanf_s("12 34", "%d %lu", &a, &b), 2);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 34UL);
    char s[4];
    EXPECT_EQ(sscanf_s("abc", "%3s", s), -1);
    // The %% matches a literal percent sign and adds nothing to the count.
    EXPECT_EQ(sscanf_s("5%", "%d%%", &a), 1);
}

}  // namespace
