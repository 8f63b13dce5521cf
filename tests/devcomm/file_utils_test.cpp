// File and path helpers, with hostile names: too long, climbing out, odd characters.
#include "channel_fixture.h"
#include "file_utils.h"
#include "memory_utils.h"
#include "zqos/zqos.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using Oxa::FileUtils;

// Binary mode keeps the bytes as written, so results compare exactly. A file that cannot be opened
// gives an empty string, which then fails the comparison with the expected text.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives each test a directory of its own, so relative results such as mapping.csv cannot mix
// between tests.
class FileUtilsTest : public ChannelTest {
protected:
    void SetUp() override
    {
        ChannelTest::SetUp();
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer that ends
        // in a null; a string literal or a temporary would not do.
        std::string pattern = (fs::temp_directory_path() / "oxa_files_XXXXXX").string();
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        dir_ = pattern;
    }

    void TearDown() override
    {
        // Runs even when an assertion ended the test early, so forced answers do not reach the
        // next test.
        zqos_standin::ResetFileAnswers();
        fs::remove_all(dir_);
        ChannelTest::TearDown();
    }

    // Plain joining without normalising: Sub("dir/") keeps its trailing separator, which the
    // mapping tests depend on.
    std::string Sub(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
};

TEST(MemoryHelpers, ZeroedBlocksAndCopiesThatGrowOrShrink)
{
    EXPECT_EQ(Oxa::IdeXmalloc(0), nullptr);
    auto* block = static_cast<unsigned char*>(Oxa::IdeXmalloc(10));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(block[i], 0);
        // Filling with 1 to 10 makes copied bytes distinct from the zeroes of a new block.
        block[i] = static_cast<unsigned char>(i + 1);
    }
    // The arguments are source, old size, new size. The result is a separate block and the source
    // stays valid, which is why block can be the source again below.
    auto* shrunk = static_cast<unsigned char*>(Oxa::IdeXrmalloc(block, 10, 4));
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(std::memcmp(shrunk, block, 4), 0);
    auto* grown = static_cast<unsigned char*>(Oxa::IdeXrmalloc(block, 10, 16));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::memcmp(grown, block, 10), 0);
    // Bytes 10 to 15 have no source; the last of them must read as zero.
    EXPECT_EQ(grown[15], 0);
    EXPECT_EQ(Oxa::IdeXrmalloc(block, 10, 0), nullptr);
    // A null source is not read even though the old size says 10; the result is a zeroed block of
    // 3 bytes.
    auto* fresh = static_cast<unsigned char*>(Oxa::IdeXrmalloc(nullptr, 10, 3));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh[2], 0);
    Oxa::IdeXfree(block);  // still the caller's to free
    Oxa::IdeXfree(shrunk);
    Oxa::IdeXfree(grown);
    Oxa::IdeXfree(fresh);
    Oxa::IdeXfree(nullptr);
}

TEST_F(FileUtilsTest, WriteFileAppendsOrOverwritesAtAnOffset)
{
    std::string path = Sub("data.bin");
    // Offset -1 means append, and creates the file when it is absent.
    ASSERT_EQ(FileUtils::WriteFile(path, "0123456789", 10, -1), 0);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(FileUtils::WriteFile(path, "abcde", 5, -1), 0);
    EXPECT_EQ(ReadAll(path), "0123456789abcde");
    // An offset of 0 or more writes in place without truncating: XYZ at 2 replaces 2, 3 and 4, and
    // the length stays 15.
    ASSERT_EQ(FileUtils::WriteFile(path, "XYZ", 3, 2), 0);
    EXPECT_EQ(ReadAll(path), "01XYZ56789abcde");
    // Offset 20 lies past the end at 15. The write leaves a gap at 15 to 19 and puts one byte at
    // 20, so the size becomes 21.
    ASSERT_EQ(FileUtils::WriteFile(path, "!", 1, 20), 0);
    EXPECT_EQ(fs::file_size(path), 21U);
    ASSERT_EQ(FileUtils::WriteFile(path, "", 0, -1), 0);
    EXPECT_EQ(fs::file_size(path), 21U);
}

TEST_F(FileUtilsTest, WriteFileRefusals)
{
    // The result tells the reason: 5 for an unusable argument, 4 for a file that cannot be opened,
    // 1 for a refused offset. An offset of -7 is not taken as another way to say append.
    EXPECT_EQ(FileUtils::WriteFile("", "x", 1, -1), 5);
    EXPECT_EQ(FileUtils::WriteFile(Sub("a"), nullptr, 1, -1), 5);
    EXPECT_EQ(FileUtils::WriteFile(Sub("missing/a"), "x", 1, -1), 4);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "Open file " + Sub("missing/a") + " failed , exception "), 1);
    EXPECT_EQ(FileUtils::WriteFile(Sub("a"), "x", 1, -7), 1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "offset -7"), 1);
}

TEST_F(FileUtilsTest, WriteLoopsStopOnAFailingOrStuckWrite)
{
    // A write that fails (-1) and one that makes no progress (0) must both end the loop with 3.
    // Retrying on 0 could go on for ever, hence the check on the number of writes.
    for (int32_t answer : {-1, 0}) {
        zqos_standin::SetWriteAnswer(answer, 1000);
        EXPECT_EQ(FileUtils::WriteFile(Sub("w"), "hello", 5, -1), 3) << answer;
        EXPECT_EQ(zqos_standin::WriteCalls(), 1U) << "one write, no spinning";
        EXPECT_EQ(FileUtils::AddMappingFileItem(Sub("w"), "123"), 3) << answer;
        zqos_standin::ResetFileAnswers();
    }
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "writeLen: len: 0/5"), 2);
    // The mapping line here is "123,w" and a newline, 6 bytes. A write that claims 1000 would take
    // the remaining length below zero, so it is refused with 1, not 3.
    zqos_standin::SetWriteAnswer(1000, 1);
    EXPECT_EQ(FileUtils::AddMappingFileItem(Sub("w"), "123"), 1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "writeLen larger than residLen"), 1);
}

TEST_F(FileUtilsTest, ANameTooLongIsWrittenUnderItsHashAndMapped)
{
    std::string longName = Sub(std::string(300, 'n'));
    // The hash covers the whole path, not just the 300-character name. It is computed here because
    // std::hash values differ between library implementations.
    std::string hash = std::to_string(std::hash<std::string>{}(longName));
    ASSERT_EQ(FileUtils::WriteFile(longName, "abc", 3, -1), 0);
    // The same path gives the same hash, so the second write appends to the same file.
    ASSERT_EQ(FileUtils::WriteFile(longName, "def", 3, -1), 0);
    EXPECT_EQ(ReadAll(Sub(hash)), "abcdef");
    // Each write adds its own mapping line, with no check for one already present, so two writes
    // leave two equal lines.
    std::string line = hash + "," + std::string(300, 'n') + "\n";
    EXPECT_EQ(ReadAll(Sub("mapping.csv")), line + line);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_WARN, "too long rename as [ " + Sub(hash) + " ]"), 2);
}

TEST_F(FileUtilsTest, MappingItemRefusals)
{
    EXPECT_EQ(FileUtils::AddMappingFileItem("", "1"), 5);
    EXPECT_EQ(FileUtils::AddMappingFileItem(Sub("a"), ""), 5);
    // A mapping needs both a directory, to place mapping.csv in, and a file name. "plain" lacks
    // the first and "dir/" the second.
    EXPECT_EQ(FileUtils::AddMappingFileItem("plain", "1"), 4);
    EXPECT_EQ(FileUtils::AddMappingFileItem(Sub("dir/"), "1"), 4) << "ends with a separator";
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "the path of mapping.csv error"), 1);
    ASSERT_TRUE(fs::create_directory(Sub("dir")));
    // With the directory in place the same call still gives 4, but the record now names the file
    // path.
    EXPECT_EQ(FileUtils::AddMappingFileItem(Sub("dir/"), "1"), 4);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "invalid filepath [ " + Sub("dir/") + " ]"), 1);
}

TEST_F(FileUtilsTest, CreateDirMakesEveryMissingLevel)
{
    std::string deep = Sub("a/b/c");
    ASSERT_EQ(FileUtils::CreateDir(deep), 0);
    // Parents made on the way get the same owner-only mode as the last level.
    for (const std::string& level : {Sub("a"), Sub("a/b"), deep}) {
        EXPECT_EQ(fs::status(level).permissions() & fs::perms::all, fs::perms::owner_all) << level;
    }
    EXPECT_EQ(FileUtils::CreateDir(deep), 0);
    EXPECT_EQ(FileUtils::CreateDir(""), 4);
    // GetFileDir gives an empty string for a name without a separator, so there is no parent to
    // work from.
    EXPECT_EQ(FileUtils::CreateDir("no_such_relative_dir_x"), 1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "Get file dir failed, ret: 1"), 1);
    // The temporary stream closes at the end of the statement, so a regular file stands where a
    // parent directory is needed and mkdir must fail.
    std::ofstream(Sub("file")) << "x";
    EXPECT_EQ(FileUtils::CreateDir(Sub("file/sub")), 11);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "mkdir " + Sub("file/sub") + " failed"), 1);
}

TEST_F(FileUtilsTest, CreateDirStopsAtTheRoot)
{
    zqos_standin::SetAccessAnswer(ZQ_ERROR);  // nothing seems to exist, not even "/"
    // No level ever looks present, so the walk up needs the root as its end. Levels that do exist,
    // such as dir_, must then count as made for the result to be 0.
    EXPECT_EQ(FileUtils::CreateDir(Sub("x/y")), 0);
    zqos_standin::ResetFileAnswers();
    EXPECT_TRUE(fs::is_directory(Sub("x/y")));
}

TEST(PathParts, DirAndName)
{
    // A file directly under the root keeps "/" as its directory, distinct from the empty string
    // for a name without one.
    EXPECT_EQ(FileUtils::GetFileDir("/file"), "/");
    EXPECT_EQ(FileUtils::GetFileDir("/a/b/c"), "/a/b");
    EXPECT_EQ(FileUtils::GetFileDir("name"), "");
    std::string name;
    EXPECT_EQ(FileUtils::GetFileName("/a/b", name), 0);
    EXPECT_EQ(name, "b");
    EXPECT_EQ(FileUtils::GetFileName("plain", name), 0);
    EXPECT_EQ(name, "plain");
    EXPECT_EQ(FileUtils::GetFileName("/a/b/", name), 4);
    EXPECT_TRUE(FileUtils::IsAbsolutePath("/x"));
    // The leading character decides, not the presence of a separator.
    EXPECT_FALSE(FileUtils::IsAbsolutePath("x/"));
    EXPECT_FALSE(FileUtils::IsAbsolutePath(""));
    EXPECT_FALSE(FileUtils::IsFileExist(""));
}

TEST_F(FileUtilsTest, DiskFullKeepsAReserve)
{
    const uint64_t reserve = 1048576;
    zqos_standin::SetDiskFree(reserve);
    // Free space equal to the reserve already counts as full, even for a request of 0 bytes.
    EXPECT_TRUE(FileUtils::IsDiskFull(dir_, 0));
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "more than disk reserved space(1Mb)"), 1);
    zqos_standin::SetDiskFree(reserve + 10);
    EXPECT_TRUE(FileUtils::IsDiskFull(dir_, reserve + 10));
    // The request is compared with the free space itself, not added to the reserve: with reserve +
    // 10 free, asking for reserve + 9 fits and asking for reserve + 10 does not.
    EXPECT_FALSE(FileUtils::IsDiskFull(dir_, reserve + 9));
    zqos_standin::SetDiskFreeFails();
    // Unknown free space counts as full, so a caller holds back. An empty path, asked below while
    // the query still fails, counts as not full.
    EXPECT_TRUE(FileUtils::IsDiskFull(dir_, 0));
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "get disk free space fail"), 1);
    EXPECT_FALSE(FileUtils::IsDiskFull("", 0));
    zqos_standin::ResetFileAnswers();
    EXPECT_FALSE(FileUtils::IsDiskFull(dir_, 1)) << "the real disk has room";
}

TEST(CrossPaths, ClimbingOutIsRefused)
{
    struct Case {
        std::string path;
        bool safe;
    };
    // Two dots are refused as a path part, also with backslashes between them, but allowed inside
    // a name such as "a..b". The length limit is inclusive: 4096 passes, 4097 does not.
    for (const Case& c : {Case{"../etc", false}, Case{"a/../b", false}, Case{"a/..", false},
                          Case{"a/\\.\\.b", false}, Case{"a..b", true}, Case{"dir/file", true},
                          Case{"", false}, Case{std::string(4096, 'a'), true}, Case{std::string(4097, 'a'), false}}) {
        EXPECT_EQ(FileUtils::CheckNonCrossPath(c.path), c.safe) << c.path.substr(0, 20);
    }
}

TEST_F(FileUtilsTest, RealPaths)
{
    std::string resolved;
    ASSERT_EQ(FileUtils::FilePathIsReal(dir_ + "/.", resolved), 0);
    // Comparing with the canonical form keeps this true where the temporary directory is reached
    // through a symbolic link.
    EXPECT_EQ(resolved, fs::canonical(dir_).string());
    EXPECT_EQ(FileUtils::FilePathIsReal(Sub("none"), resolved), -1);
    EXPECT_EQ(FileUtils::FilePathIsReal("", resolved), -1);
    std::string out;
    // FileNameIsReal accepts a file that does not exist yet as long as its directory does;
    // FilePathIsReal needs the whole path to exist.
    EXPECT_EQ(FileUtils::FileNameIsReal(Sub("new_file"), out), 0);
    EXPECT_EQ(out, Sub("new_file"));
    EXPECT_EQ(FileUtils::FileNameIsReal("bare", out), 0);
    EXPECT_EQ(FileUtils::FileNameIsReal(Sub("none/file"), out), -1);
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "path " + Sub("none/file") + " is not exist"), 1);
    EXPECT_EQ(FileUtils::FileNameIsReal("", out), -1);
}

TEST_F(ChannelTest, DirCharsAllowLettersDigitsAndTheListedMarks)
{
    EXPECT_TRUE(FileUtils::IsValidDirChar("/var/log_dir/Trace01"));
    EXPECT_TRUE(FileUtils::IsValidDirChar("-=[];\\,./!@#$%^&*()_+{}:?"));
    EXPECT_FALSE(FileUtils::IsValidDirChar("/a b"));
    // Locations count from 0: in "/a b" the space is at 2.
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_WARN, "invalid path [/a b] in char : [ ] at location 2"), 1);
    // The check goes byte by byte, so the first byte of the two-byte UTF-8 letter, at 4, is the
    // one reported.
    EXPECT_FALSE(FileUtils::IsValidDirChar(std::string("/caf\xC3\xA9")));
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_WARN, "at location 4"), 1);
    // The explicit length keeps the null byte inside the string; without it the string would end
    // after "a" and pass.
    EXPECT_FALSE(FileUtils::IsValidDirChar(std::string("a\0b", 3)));
    for (const char* bad : {"a|b", "a<b", "a>b", "a\"b", "a'b", "a`b", "a~b", "a\tb"}) {
        EXPECT_FALSE(FileUtils::IsValidDirChar(bad)) << bad;
    }
    EXPECT_FALSE(FileUtils::IsValidDirChar(""));
    EXPECT_EQ(hdc_test::CountOxaMessages(DLOG_ERROR, "invalid parameter"), 1);
}

TEST(ReplaceAll, NeverSearchesWhatItInserted)
{
    std::string run = "aaaa";
    // Two pairs become two letters. Searching the result again would find another pair and shrink
    // it to "a".
    EXPECT_EQ(FileUtils::ReplaceAll(run, "aa", "a"), "aa");
    EXPECT_EQ(run, "aa");
    std::string one = "a";
    // The replacement contains the search text, so searching it again would not end.
    EXPECT_EQ(FileUtils::ReplaceAll(one, "a", "aa"), "aa");
    std::string same = "abc";
    // An empty search text matches at any position, so it is answered early with the string
    // unchanged.
    EXPECT_EQ(FileUtils::ReplaceAll(same, "", "x"), "abc");
    std::string path = "a/b/c";
    EXPECT_EQ(FileUtils::ReplaceAll(path, "/", "::"), "a::b::c");
}

}  // namespace
