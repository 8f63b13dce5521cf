/*
 * Receives files whose names the peer chooses, and checks that they land in the given directory
 * whole or not at all. Tests queue a name message and slices, call RecvNamedFile, then compare
 * directory entries, content, returned name and answer. A name refused at the start leaves its
 * slices queued, so those tests take them off before going on. Two tests stop a transfer halfway
 * and use a write hook to learn that the receiver has begun writing. The landing tests run once
 * with unnamed files and once with temporary names.
 */
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "devcomm_fixture.h"
#include "hdc_api.h"
#include "oxa_msg_proto.h"

namespace {

using devcomm_test::PeerMsg;
using Oxa::OxaMsgProto;

// The name message of a named transfer as OxaSendFileByHandle sends it: with its zero byte.
PeerMsg NameMsg(const std::string& name)
{
    // The zero byte is appended as a string of length one, because adding the literal "\0" would
    // append nothing.
    return devcomm_test::DataMsg(name + std::string(1, '\0'));
}

// A named transfer: the name, then the slices.
class NamedFileReceive : public ProtoSessionTest {
protected:
    // The receiving directory lies one level below the test's root. A name such as "../escaped"
    // would thus land in the root, where Entries still sees it and TearDown still removes it.
    void SetUp() override
    {
        ProtoSessionTest::SetUp();
        char name[] = "/tmp/devcomm_recv_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root_ = name;
        dir_ = root_ + "/in";
        ASSERT_EQ(mkdir(dir_.c_str(), 0700), 0);
    }

    void TearDown() override
    {
        zqos_standin::ResetFileAnswers();
        std::string cmd = "rm -rf '" + root_ + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
        ProtoSessionTest::TearDown();
    }

    // Queues the name and one slice that holds the whole content, then receives both. When the
    // name is refused the slice remains in the session, and the caller has to take it off before
    // the next transfer.
    int ReceiveNamed(const std::string& sentName, const std::string& content, std::string& name)
    {
        Send(session_, NameMsg(sentName));
        Send(session_, FileSlice(static_cast<uint32_t>(content.size()), 0, content, IDE_FILE_SYNC_REQ, 4));
        return OxaMsgProto::RecvNamedFile(handle_, dir_, name);
    }

    // Every entry under the test's root, the receiving directory's included.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        // Lists the root before the directory, so an untouched tree gives just {dir_}. Within a
        // directory the order is that of readdir, so the exact comparisons rely on at most one
        // file being there.
        for (const std::string& dir : {root_, dir_}) {
            DIR* d = opendir(dir.c_str());
            // A directory that cannot be opened ends the loop at once and adds no entries.
            while (dirent* e = d != nullptr ? readdir(d) : nullptr) {
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") {
                    names.push_back(dir + "/" + e->d_name);
                }
            }
            if (d != nullptr) {
                closedir(d);
            }
        }
        return names;
    }

    // The control messages the host answered with on the test's session.
    std::vector<PeerMsg> Answers() const
    {
        // The record covers the whole test, so a caller with several transfers has to compare
        // against the count it took before.
        std::vector<PeerMsg> answers;
        for (const PeerMsg& msg : Received(session_)) {
            if (msg.msgType == Oxa::MSG_TYPE_CTRL) {
                answers.push_back(msg);
            }
        }
        return answers;
    }

    // The stream is a temporary that closes at the end of the statement, so the content is in the
    // file when the call returns. An existing file is replaced.
    void WriteFile(const std::string& path, const std::string& content)
    {
        std::ofstream(path, std::ios::binary) << content;
    }

    // A missing file reads as an empty string, so only a non-empty expected content also proves
    // that the file exists.
    std::string ReadFile(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string root_;
    std::string dir_;
};

// Set by the first file write after Arm: a receiver has its file and writes into it.
std::atomic<bool> g_writing{false};
// Where a forked receiver says so; -1: nowhere.
std::atomic<int> g_writingPipe{-1};

// Called by the receiver at a write, in the thread or process that does it. A thread is noticed
// through the flag. A forked child changes only its own copy of the flag, so it reports through
// the pipe instead.
void NoteWrite()
{
    // Release: the waiting thread that sees the flag sees the receiver's file made before it.
    g_writing.store(true, std::memory_order_release);
    // Relaxed: set by the writing thread itself before it forked.
    int fd = g_writingPipe.load(std::memory_order_relaxed);
    if (fd >= 0) {
        (void)!write(fd, "w", 1);
    }
}

// Polls for up to 10 s, so a receiver that does not write fails the test rather than hanging it.
bool WaitForWrite()
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Acquire: pairs with the writer's release.
    while (!g_writing.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Reads the flag again because the loop may have ended at the deadline just as the write
    // happened.
    return g_writing.load(std::memory_order_acquire);
}

TEST_F(NamedFileReceive, RefusesNamesThatLeaveTheDirectory)
{
    // Covers parent steps, the directory itself, an absolute path, both kinds of separator and an
    // empty name, which arrives as a lone zero byte.
    for (const char* hostile : {"../escaped", "..", ".", "/tmp/absolute", "sub/name", "back\\slash", ""}) {
        std::string name = "unchanged";
        EXPECT_EQ(ReceiveNamed(hostile, "payload", name), Oxa::PROTO_PATH_ERROR) << hostile;
        EXPECT_EQ(name, "unchanged");
        EXPECT_EQ(Entries(), std::vector<std::string>{dir_}) << hostile;
        // The refused transfer's slice is still queued; the next test name must not read it.
        std::string rest;
        // Reads the slice as if it were a string message. That fails, but takes it off the queue;
        // it also shows that the refusal came before any file data was read.
        EXPECT_EQ(OxaMsgProto::GetStringMsgData(handle_, rest), Oxa::PROTO_MALFORMED);
    }
    EXPECT_TRUE(Logged("file name from peer refused"));
}

// A temporary name of this process or another, in any case a file system may ignore.
TEST_F(NamedFileReceive, RefusesTheNamesOfFilesBeingReceived)
{
    // The upper case form counts too, since on a file system that ignores case it would name the
    // same file. The bare prefix is refused as well.
    for (const char* kept : {".recv.123.4", ".RECV.1.0", ".recv."}) {
        std::string name = "unchanged";
        EXPECT_EQ(ReceiveNamed(kept, "payload", name), Oxa::PROTO_PATH_ERROR) << kept;
        EXPECT_EQ(name, "unchanged");
        EXPECT_EQ(Entries(), std::vector<std::string>{dir_}) << kept;
        std::string rest;
        EXPECT_EQ(OxaMsgProto::GetStringMsgData(handle_, rest), Oxa::PROTO_MALFORMED);
    }
    EXPECT_TRUE(Logged("names beginning with .recv. are kept for files being received"));
    std::string name;
    // Without the final dot the name is an ordinary one and must be accepted, so the check is on
    // the whole prefix.
    EXPECT_EQ(ReceiveNamed(".recv", "payload", name), 0);
    EXPECT_EQ(ReadFile(dir_ + "/.recv"), "payload");
}

TEST_F(NamedFileReceive, FollowsNoLinkPlantedUnderTheName)
{
    const std::string outside = root_ + "/outside";
    // The link points to a file that does not exist. Writing through it would create that file
    // outside the directory, which the access check below would then find.
    ASSERT_EQ(symlink(outside.c_str(), (dir_ + "/planted").c_str()), 0);
    std::string name;
    EXPECT_EQ(ReceiveNamed("planted", "payload", name), Oxa::PROTO_PATH_ERROR);
    EXPECT_NE(access(outside.c_str(), F_OK), 0);
    std::string rest;
    EXPECT_EQ(OxaMsgProto::GetStringMsgData(handle_, rest), Oxa::PROTO_MALFORMED);
}

// A receiving process killed with half of a file in: nothing of it may stay behind.
TEST_F(NamedFileReceive, ReceiverKilledMidTransferLeavesNothing)
{
    zqos_standin::SetInstantSleep(false);  // the child waits for the second half in real time
    // Only one of two announced slices is sent, so the child writes the first and then waits for
    // more.
    const uint32_t half = Oxa::MAX_PROTO_FILE_BUFFER_SIZE;
    Send(session_, NameMsg("big.bin"));
    Send(session_, FileSlice(2 * half, 0, PatternBytes(half)));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Pipe and hook are set before the fork because the child gets its copies at that moment.
    g_writingPipe.store(fds[1], std::memory_order_relaxed);
    zqos_standin::SetWriteHook(NoteWrite);
    pid_t child = fork();
    if (child == 0) {
        std::string name;
        (void)OxaMsgProto::RecvNamedFile(handle_, dir_, name);
        // Leaves without running the exit handlers and static destructors copied from the test
        // process.
        _exit(0);
    }
    // Undone in the parent only, the child having its own copies. It comes before the check of the
    // fork, so a failed fork leaves no hook behind.
    zqos_standin::SetWriteHook(nullptr);
    g_writingPipe.store(-1, std::memory_order_relaxed);
    // With the parent's writing end closed, a child that ends early closes the last one. The poll
    // then returns at once instead of after 10 s, and WIFSIGNALED tells that case from a real
    // kill.
    close(fds[1]);
    ASSERT_GT(child, 0);
    pollfd writing{fds[0], POLLIN, 0};
    EXPECT_EQ(poll(&writing, 1, 10000), 1) << "the child never wrote the first half";
    kill(child, SIGKILL);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the child ended before it was killed";
    close(fds[0]);
    // SIGKILL gives the child no chance to clean up, so the half written file must not have had a
    // name in the first place.
    EXPECT_EQ(Entries(), std::vector<std::string>{dir_});
}

// Where the bytes go until the transfer is complete: into a file without a name, or into one under
// a temporary name.
enum class Landing { Unnamed, TemporaryName };

void PrintTo(Landing landing, std::ostream* os)
{
    *os << (landing == Landing::Unnamed ? "unnamed files" : "temporary names");
}

// The same transfers where the file system makes unnamed files and where it does not.
class NamedFileLanding : public NamedFileReceive, public testing::WithParamInterface<Landing> {
protected:
    // The refusal of unnamed files makes the receiver fall back to temporary names.
    void SetUp() override
    {
        NamedFileReceive::SetUp();
        zqos_standin::SetUnnamedFilesRefused(GetParam() == Landing::TemporaryName);
    }
};

// The exact list of entries shows that in both modes only the final name is left and no temporary
// one.
TEST_P(NamedFileLanding, WritesThePlainNameInsideTheDirectory)
{
    std::string name;
    EXPECT_EQ(ReceiveNamed("event_0001.log", "payload", name), 0);
    EXPECT_EQ(name, "event_0001.log");
    EXPECT_EQ(ReadFile(dir_ + "/event_0001.log"), "payload");
    EXPECT_EQ(Entries(), (std::vector<std::string>{dir_, dir_ + "/event_0001.log"}));
    std::vector<PeerMsg> answers = Answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, Oxa::MSG_STATUS_DATA);
    EXPECT_EQ(answers[0].reqType, IDE_FILE_SYNC_REQ);
    EXPECT_EQ(answers[0].devId, 4);
}

// The older content is longer than the new one, so bytes left over from writing into the existing
// file would show.
TEST_P(NamedFileLanding, WholeTransferReplacesAFileOfTheSameName)
{
    WriteFile(dir_ + "/keep.txt", "an older and longer content");
    std::string name;
    EXPECT_EQ(ReceiveNamed("keep.txt", "new", name), 0);
    EXPECT_EQ(ReadFile(dir_ + "/keep.txt"), "new");
    EXPECT_EQ(Entries(), (std::vector<std::string>{dir_, dir_ + "/keep.txt"}));
}

TEST_P(NamedFileLanding, FailedTransferKeepsAFileOfTheSameName)
{
    WriteFile(dir_ + "/keep.txt", "precious");
    Send(session_, NameMsg("keep.txt"));
    Send(session_, FileSlice(12, 0, "abcd"));
    // Starts at 8 where 4 is due, so the transfer fails after its first four bytes were received.
    // The old file must not have been touched by then.
    Send(session_, FileSlice(12, 8, "ijkl"));
    std::string name;
    EXPECT_EQ(OxaMsgProto::RecvNamedFile(handle_, dir_, name), Oxa::PROTO_MALFORMED);
    EXPECT_EQ(ReadFile(dir_ + "/keep.txt"), "precious");
    EXPECT_EQ(Entries(), (std::vector<std::string>{dir_, dir_ + "/keep.txt"}));
}

// Differs from RecvFile, which leaves "abcd" in the caller's descriptor after the same fault: here
// the receiver owns the file and drops it.
TEST_P(NamedFileLanding, IncompleteTransferLeavesNoFile)
{
    Send(session_, NameMsg("part.bin"));
    Send(session_, FileSlice(12, 0, "abcd"));
    Send(session_, FileSlice(12, 8, "ijkl"));
    std::string name;
    EXPECT_EQ(OxaMsgProto::RecvNamedFile(handle_, dir_, name), Oxa::PROTO_MALFORMED);
    EXPECT_EQ(Entries(), std::vector<std::string>{dir_});
    EXPECT_TRUE(Answers().empty());
}

// A whole transfer that cannot be put under its name is answered as refused, never as received.
TEST_P(NamedFileLanding, NameHeldByWhatIsNoRegularFileIsAnsweredRefused)
{
    for (const char* kind : {"directory", "fifo"}) {
        SCOPED_TRACE(kind);
        const std::string target = dir_ + "/a.txt";
        ASSERT_EQ(std::string(kind) == "directory" ? mkdir(target.c_str(), 0700) : mkfifo(target.c_str(), 0600), 0);
        // Both rounds share one session, so the answers of the first still count in the second.
        const size_t answered = Answers().size();
        std::string name;
        EXPECT_EQ(ReceiveNamed("a.txt", "payload", name), Oxa::PROTO_PATH_ERROR);
        std::vector<PeerMsg> answers = Answers();
        ASSERT_EQ(answers.size(), answered + 1);
        // Here the refusal comes after the slices were read, so the peer gets an answer with the
        // slices' request type and device, and nothing is left to take off the queue.
        EXPECT_EQ(answers.back().status, Oxa::MSG_STATUS_REFUSED);
        EXPECT_EQ(answers.back().reqType, IDE_FILE_SYNC_REQ);
        EXPECT_EQ(answers.back().devId, 4);
        struct stat st = {};
        // Looks at the entry itself to show that the directory or fifo was neither replaced nor
        // removed.
        ASSERT_EQ(lstat(target.c_str(), &st), 0);
        EXPECT_EQ(std::string(kind) == "directory" ? S_ISDIR(st.st_mode) : S_ISFIFO(st.st_mode), true);
        EXPECT_EQ(Entries(), (std::vector<std::string>{dir_, target}));
        EXPECT_TRUE(Logged("is not a regular file, refused"));
        // Takes away a fifo as well as an empty directory, so the name is free for the next kind.
        ASSERT_EQ(remove(target.c_str()), 0);
    }
}

// A second link that names whatever the first transfer's file goes by meanwhile changes nothing
// of what lands under the first transfer's name.
TEST_P(NamedFileLanding, AnotherLinkCannotReachAFileBeingReceived)
{
    zqos_standin::SetInstantSleep(false);  // the first transfer waits for its second half in real time
    Send(session_, NameMsg("a.txt"));
    Send(session_, FileSlice(8, 0, "AAAA"));
    // The flag is global and may still be set by an earlier run of this test with the other
    // parameter.
    g_writing.store(false, std::memory_order_relaxed);  // no writer runs yet
    zqos_standin::SetWriteHook(NoteWrite);
    int first = -1;
    // The result is written by the thread and read only after the join, so it needs no lock.
    std::thread receiver([&] {
        std::string name;
        first = OxaMsgProto::RecvNamedFile(handle_, dir_, name);
    });
    EXPECT_TRUE(WaitForWrite()) << "the first transfer never wrote";
    zqos_standin::SetWriteHook(nullptr);
    // Taken between the halves, while the first transfer is waiting; these are the names another
    // peer could try.
    const std::vector<std::string> during = Entries();

    void* other = nullptr;
    EXPECT_EQ(Oxa::HdcSessionConnect(0, 0, client_, &other), 0);
    CommHandle otherHandle{COMM_HDC, reinterpret_cast<OptHandle>(other), NR_COMPONENTS, 0, nullptr};
    // With unnamed files the only entry is the directory, so the second transfer is not attempted.
    // With temporary names, each one found is sent as the name of a new file and must be refused.
    for (const std::string& entry : during) {
        if (entry == dir_) {
            continue;
        }
        // Skips the directory and the slash after it to get the plain name.
        const std::string temp = entry.substr(dir_.size() + 1);
        Send(other, NameMsg(temp));
        Send(other, FileSlice(4, 0, "BBBB"));
        std::string name;
        EXPECT_EQ(OxaMsgProto::RecvNamedFile(otherHandle, dir_, name), Oxa::PROTO_PATH_ERROR) << temp;
    }
    EXPECT_EQ(Oxa::HdcSessionClose(other), 0);

    // Completes the first transfer after the attempts; any "BBBB" in the result would mean that
    // the other session had reached its file.
    Send(session_, FileSlice(8, 4, "CCCC"));
    receiver.join();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(ReadFile(dir_ + "/a.txt"), "AAAACCCC");
    EXPECT_EQ(Entries(), (std::vector<std::string>{dir_, dir_ + "/a.txt"}));
    if (GetParam() == Landing::Unnamed) {
        EXPECT_EQ(during, std::vector<std::string>{dir_}) << "the file being received had a name";
    } else {
        ASSERT_EQ(during.size(), 2u);
        // Seven characters follow the directory in this comparison: the slash and the six of
        // ".recv.".
        EXPECT_EQ(during[1].compare(0, dir_.size() + 7, dir_ + "/.recv."), 0) << during[1];
    }
}

// Runs each landing test in both modes, so a change to one way of placing files is also checked
// against the other.
INSTANTIATE_TEST_SUITE_P(FileSystems, NamedFileLanding, testing::Values(Landing::Unnamed, Landing::TemporaryName),
                         [](const testing::TestParamInfo<Landing>& info) {
                             return info.param == Landing::Unnamed ? "unnamedFiles" : "temporaryNames";
                         });

}  // namespace
