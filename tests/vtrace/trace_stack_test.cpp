// The stack capture's own parts: the maps parser, frame lines, and a walk over a damaged chain.
#include "trace_files.h"
#include "trace_test_support.h"
#include "utrace/trace_core.h"
#include "utrace/trace_stackcore/trace_stack_maps.h"
#include "utrace/trace_stackcore/trace_stackcore.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pthread.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using vtrace_test::ScratchDir;

// One line of the maps file. The range is half open, so `end` is the first address past the
// mapping. `perms` holds four characters such as "r-xp", which puts the execute flag at index 2.
// `path` stays empty when the line has no slash, as for anonymous memory or "[stack]".
struct RefLine {
    uintptr_t start;
    uintptr_t end;
    std::string perms;
    std::string path;
};

// The mappings as an independent reading of /proc/self/maps gives them.
std::vector<RefLine> ReadMaps()
{
    std::vector<RefLine> out;
    std::ifstream in("/proc/self/maps");
    std::string line;
    while (std::getline(in, line)) {
        RefLine ref;
        // The conversion stops at the first character that is no hex digit, so the whole line can
        // be passed: "7f00-8f00 r-xp" gives 0x7f00 here, and the next line starts after the dash
        // to get 0x8f00.
        ref.start = std::strtoull(line.c_str(), nullptr, 16);
        ref.end = std::strtoull(line.c_str() + line.find('-') + 1, nullptr, 16);
        ref.perms = line.substr(line.find(' ') + 1, 4);
        size_t slash = line.find('/');
        ref.path = slash == std::string::npos ? "" : line.substr(slash);
        out.push_back(ref);
    }
    return out;
}

// Start of the first mapping of the file that holds `pc` in an executable mapping.
bool RefFind(uintptr_t pc, uintptr_t* base, std::string* path)
{
    std::string current;
    uintptr_t currentBase = 0;
    for (const RefLine& l : ReadMaps()) {
        if (l.path.empty()) {
            continue;
        }
        // The base moves only when the path changes. Mappings without a path are skipped above and
        // do not reset it, so a file's later segments keep the start of its first one even with
        // anonymous memory between them.
        if (l.path != current) {
            current = l.path;
            currentBase = l.start;
        }
        // The outputs are written only on a match; otherwise the caller's values stay as they
        // were.
        if (l.start <= pc && pc < l.end && l.perms[2] == 'x') {
            *base = currentBase;
            *path = current;
            return true;
        }
    }
    return false;
}

TEST(TraceStackMaps, CodeAddressesResolveToTheirFilesFirstMapping)
{
    const uintptr_t pcs[] = {reinterpret_cast<uintptr_t>(&RefFind), reinterpret_cast<uintptr_t>(&std::strlen),
                             reinterpret_cast<uintptr_t>(&TraceStackFindCode)};
    for (uintptr_t pc : pcs) {
        uintptr_t refBase = 0;
        std::string refPath;
        ASSERT_TRUE(RefFind(pc, &refBase, &refPath));
        uintptr_t base = 0;
        char path[TRACE_STACK_PATH_LEN];
        ASSERT_TRUE(TraceStackFindCode(pc, &base, path, sizeof(path)));
        EXPECT_EQ(base, refBase) << refPath;
        EXPECT_EQ(std::string(path), refPath);
    }
    int onStack = 0;
    uintptr_t base = 0;
    char path[TRACE_STACK_PATH_LEN];
    // A local variable lies in a mapping that is not executable, and address 1 lies in no mapping,
    // so both lookups have to fail.
    EXPECT_FALSE(TraceStackFindCode(reinterpret_cast<uintptr_t>(&onStack), &base, path, sizeof(path)));
    EXPECT_FALSE(TraceStackFindCode(1, &base, path, sizeof(path)));
}

TEST(TraceStackMaps, MappingEndsAreExclusiveAndLongLinesParseWhole)
{
    ScratchDir dir;
    // A path of about 700 characters, longer than the parser's line buffer.
    std::string path = dir.Path();
    // Each pass adds 61 characters and creates that level, as mkdir makes one directory at a time.
    // The path is split into short components because a single name of this length would exceed
    // the file system's limit.
    while (path.size() < 700) {
        path += "/" + std::string(60, 'd');
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    }
    path += "/code.bin";
    const long page = sysconf(_SC_PAGESIZE);
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string(static_cast<size_t>(page) * 2, '\0');
    }
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    void* code = mmap(nullptr, static_cast<size_t>(page) * 2, PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0);
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    // A mount or policy that forbids executable mappings makes mmap fail; that says nothing about
    // the parser, so the test is skipped.
    if (code == MAP_FAILED) {
        GTEST_SKIP() << "no executable file mappings here: " << std::strerror(errno);
    }
    const auto start = reinterpret_cast<uintptr_t>(code);
    const uintptr_t end = start + static_cast<uintptr_t>(page) * 2;
    uintptr_t base = 0;
    char found[TRACE_STACK_PATH_LEN];
    // `end - 1` is the last byte inside the mapping. The lookup succeeds although the path does
    // not fit: it is cut to TRACE_STACK_PATH_LEN - 1 characters plus the terminator.
    ASSERT_TRUE(TraceStackFindCode(end - 1, &base, found, sizeof(found)));
    EXPECT_EQ(base, start);
    EXPECT_EQ(std::string(found), path.substr(0, TRACE_STACK_PATH_LEN - 1));
    uintptr_t refBase = 0;
    std::string refPath;
    // The kernel decides what follows the mapping. Another file's code may begin exactly at `end`,
    // so the expected answer comes from the reference reader, and only the long path's file is
    // ruled out.
    if (RefFind(end, &refBase, &refPath)) {
        ASSERT_TRUE(TraceStackFindCode(end, &base, found, sizeof(found)));
        EXPECT_EQ(std::string(found), refPath);
    } else {
        EXPECT_FALSE(TraceStackFindCode(end, &base, found, sizeof(found)));
    }
    // The lines after the long one are still read as lines of their own.
    const uintptr_t libc = reinterpret_cast<uintptr_t>(&std::strlen);
    ASSERT_TRUE(RefFind(libc, &refBase, &refPath));
    ASSERT_TRUE(TraceStackFindCode(libc, &base, found, sizeof(found)));
    EXPECT_EQ(std::string(found), refPath);
    uintptr_t mapStart = 0;
    uintptr_t mapEnd = 0;
    // An address inside the mapping, not its start, has to yield both bounds.
    ASSERT_TRUE(TraceStackFindMapping(start + 1, &mapStart, &mapEnd));
    EXPECT_EQ(mapStart, start);
    EXPECT_EQ(mapEnd, end);
    munmap(code, static_cast<size_t>(page) * 2);
}

TEST(TraceStackFrame, LinesForZeroUnknownAndKnownAddresses)
{
    char line[TRACE_STACK_LINE_LEN];
    // A zero pc counts as a valid frame: it gets a zero base and the program's own invocation name
    // in place of a mapped file.
    EXPECT_TRUE(TraceStackPcFrame(3, 0, line, sizeof(line)));
    EXPECT_EQ(std::string(line), std::string("#3 0x0000000000000000 0x0000000000000000 ") + program_invocation_name + "\n");
    // An address in no mapping returns false, yet the buffer still receives a line that says so.
    EXPECT_FALSE(TraceStackPcFrame(4, 0x10, line, sizeof(line)));
    EXPECT_EQ(std::string(line), "invalid pc address 0x0000000000000010, can not reason stack.\n");
    const auto pc = reinterpret_cast<uintptr_t>(&RefFind);
    uintptr_t base = 0;
    std::string path;
    ASSERT_TRUE(RefFind(pc, &base, &path));
    EXPECT_TRUE(TraceStackPcFrame(12, pc, line, sizeof(line)));
    char expected[TRACE_STACK_LINE_LEN];
    std::snprintf(expected, sizeof(expected), "#12 0x%016lx 0x%016lx %s\n", static_cast<unsigned long>(pc),
                  static_cast<unsigned long>(base), path.c_str());
    EXPECT_EQ(std::string(line), expected);
    // "#1 0x" and sixteen digits already take 21 characters, so 20 bytes cannot hold even the
    // first address.
    char small[20];
    EXPECT_FALSE(TraceStackPcFrame(1, pc, small, sizeof(small)));
}

// A frame chain on a thread stack of its own whose second record points into the inaccessible
// page just above the stack: the walk must end there instead of reading it. The library is set up
// on that thread, so its stack top is the one the capture checks against.
struct DamagedChain {
    // Serves twice: as the pc of frame 0 and as the return address stored in the record, which
    // becomes frame 1.
    uintptr_t pc;
    // Result of the capture. The caller presets it to -2, so a walk that never stored a result
    // does not pass as success.
    ssize_t written;
};

void* WalkDamagedChain(void* arg)
{
    auto* chain = static_cast<DamagedChain*>(arg);
    TraceInit();
    uintptr_t record[2];
    // The stack's top is the guard page's start; the record lies in this very stack.
    pthread_attr_t attr;
    void* stackAddr = nullptr;
    size_t stackSize = 0;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstack(&attr, &stackAddr, &stackSize);
    pthread_attr_destroy(&attr);
    // pthread_attr_getstack gives the lowest address and the size, so their sum is the first byte
    // above the stack. A frame record is a pair: the address of the next record, then a return
    // address.
    record[0] = reinterpret_cast<uintptr_t>(stackAddr) + stackSize;  // the guard page above
    record[1] = chain->pc;
    volatile uintptr_t here = 0;
    // The arguments are the address of the forged record as frame pointer, an address 64 bytes
    // below a local as stack pointer, and the pc. The signal number and the 7 come back in the
    // file name that the test searches for.
    chain->written = TraceCreateStackCore(reinterpret_cast<uintptr_t>(record),
                                          reinterpret_cast<uintptr_t>(&here) - 64, chain->pc, SIGSEGV, 7);
    TraceExit();
    return nullptr;
}

TEST(TraceStackWalk, ADamagedChainEndsTheWalkInsteadOfFaulting)
{
    ScratchDir root;
    // A fault during the walk would kill only the child and show up as `bySignal`. The environment
    // change and the library state also stay in the child, which leaves through _exit, so its copy
    // of `root` does not delete the directory the parent reads.
    vtrace_test::ChildExit exit = vtrace_test::RunInChild([&] {
        setenv("VELMAR_WORK_PATH", root.Path().c_str(), 1);
        const long page = sysconf(_SC_PAGESIZE);
        const size_t stackSize = 16 * static_cast<size_t>(page);
        // One block holds the stack and, directly above it, one page that mprotect makes
        // inaccessible. Any read at or past the stack's top therefore faults at once.
        auto* area = static_cast<uint8_t*>(
            mmap(nullptr, stackSize + static_cast<size_t>(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (area == MAP_FAILED || mprotect(area + stackSize, static_cast<size_t>(page), PROT_NONE) != 0) {
            // The exit status is all the parent sees, so each failing step has its own number: 90
            // for the memory, 91 for the thread, 92 for the capture.
            return 90;
        }
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstack(&attr, area, stackSize);
        DamagedChain chain = {reinterpret_cast<uintptr_t>(&RefFind), -2};
        pthread_t thread;
        if (pthread_create(&thread, &attr, WalkDamagedChain, &chain) != 0) {
            return 91;
        }
        // `chain` lives on this stack and the thread writes to it, so the join must come before
        // `written` is read.
        pthread_join(thread, nullptr);
        return chain.written > 0 ? 0 : 92;
    });
    ASSERT_FALSE(exit.bySignal) << "signal " << exit.code;
    ASSERT_EQ(exit.code, 0);
    std::vector<std::string> files = vtrace_test::FindFilesContaining(root.Path(), "stackcore_tracer_11_7_");
    ASSERT_EQ(files.size(), 1U);
    std::string content = vtrace_test::ReadFile(files[0]);
    // Frame 0 is the pc passed in and frame 1 the return address from the forged record. A frame 2
    // would mean the walk had followed the pointer into the guard page.
    EXPECT_EQ(content.rfind("[stack]\n#0 0x", 0), 0U) << content;
    EXPECT_NE(content.find("\n#1 0x"), std::string::npos) << content;
    EXPECT_EQ(content.find("\n#2 "), std::string::npos) << content;
}

}  // namespace
