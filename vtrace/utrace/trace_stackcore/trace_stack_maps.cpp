/*
 * Reads the process's memory map and answers which mapping holds an address and where the file
 * behind a code address begins. TraceStackWalkMaps feeds the text character by character to
 * LineParser and hands each usable line to a visitor, whose query struct carries the question in
 * and the answer out. The state lives on the caller's stack, which is what lets a signal handler
 * use it.
 */
#include "utrace/trace_stackcore/trace_stack_maps.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr uint32_t kReadLen = 512;

// The parser's place in a line such as "1000-2000 r-xp 00000000 08:01 42 /lib/a.so": Start ends at
// '-', End and Perms at a space, and Gap passes over offset, device and inode up to the first '/'.
// Skip ignores the rest of a malformed line.
enum class Field { Start, End, Perms, Gap, Path, Skip };

int HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// One line at a time, fed character by character.
struct LineParser {
    TraceMapLine line;
    Field field;
    uint32_t len;     // characters of the current field
    uint32_t pathLen;

    // The members have no initial values, so this must run before the first character as well as
    // after each newline.
    void Reset()
    {
        line.start = 0;
        line.end = 0;
        line.perms[0] = '\0';
        line.path[0] = '\0';
        field = Field::Start;
        len = 0;
        pathLen = 0;
    }

    // Shifts in one digit per call: '1' then 'f' gives 0x1, then 0x1f, and the separator moves on
    // to `next`. A separator with no digit before it makes the line malformed.
    void Hex(uintptr_t* value, char c, Field next, char separator)
    {
        int digit = HexValue(c);
        if (digit >= 0) {
            *value = (*value << 4U) | static_cast<uintptr_t>(digit);
            ++len;
        } else if (c == separator && len > 0) {
            field = next;
            len = 0;
        } else {
            field = Field::Skip;
        }
    }

    // Takes one character that is not a newline.
    void Feed(char c)
    {
        switch (field) {
            case Field::Start:
                Hex(&line.start, c, Field::End, '-');
                break;
            case Field::End:
                Hex(&line.end, c, Field::Perms, ' ');
                break;
            case Field::Perms:
                if (c == ' ') {
                    // Exactly four permission characters are accepted, which keeps perms[2], read
                    // by VisitCode, a real character.
                    field = len == 4 ? Field::Gap : Field::Skip;
                } else if (len < 4) {
                    line.perms[len++] = c;
                    line.perms[len] = '\0';
                } else {
                    field = Field::Skip;
                }
                break;
            case Field::Gap:
                if (c == '/') {
                    field = Field::Path;
                    line.path[pathLen++] = c;
                    line.path[pathLen] = '\0';
                }
                break;
            case Field::Path:
                // One byte is kept for the terminator, so at most 511 characters are stored; the
                // rest of the line is read and dropped.
                if (pathLen + 1U < TRACE_STACK_PATH_LEN) {
                    line.path[pathLen++] = c;
                    line.path[pathLen] = '\0';
                }
                break;
            case Field::Skip:
                break;
        }
    }

    // The path is optional: a line counts once its permissions and the space after them were read,
    // so anonymous mappings are visited too.
    bool Complete() const { return field == Field::Gap || field == Field::Path; }
};

ssize_t ReadRetrying(int fd, char* buf, size_t len)
{
    while (true) {
        ssize_t got = read(fd, buf, len);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

// `base` and `currentPath` follow the file of the latest line that had a path; they answer the
// query only when `found` is set.
struct CodeQuery {
    uintptr_t pc;
    uintptr_t base;
    char currentPath[TRACE_STACK_PATH_LEN];
    bool found;
};

void CopyPath(char* dst, uint32_t dstLen, const char* src)
{
    uint32_t i = 0;
    for (; i + 1U < dstLen && src[i] != '\0'; ++i) {
        dst[i] = src[i];
    }
    if (dstLen > 0) {
        dst[i] = '\0';
    }
}

bool SamePath(const char* a, const char* b)
{
    uint32_t i = 0;
    while (a[i] != '\0' && a[i] == b[i]) {
        ++i;
    }
    // Equal only if both strings end together: "ab" and "abc" stop at index 2 with '\0' against
    // 'c'.
    return a[i] == b[i];
}

bool VisitCode(const TraceMapLine* line, void* context)
{
    auto* query = static_cast<CodeQuery*>(context);
    // Mappings without a path leave the current file alone, so one lying between two mappings of
    // the same file does not move the base.
    if (line->path[0] == '\0') {
        return false;
    }
    // The base is the start of the first mapping of each file.
    if (!SamePath(line->path, query->currentPath)) {
        CopyPath(query->currentPath, sizeof(query->currentPath), line->path);
        query->base = line->start;
    }
    // With a file mapped at 0x1000-0x2000 "r--p" and 0x2000-0x5000 "r-xp", pc 0x2abc matches the
    // second line while the base stays 0x1000.
    if (line->start <= query->pc && query->pc < line->end && line->perms[2] == 'x') {
        query->found = true;
        return true;
    }
    return false;
}

struct AddrQuery {
    uintptr_t addr;
    uintptr_t start;
    uintptr_t end;
    bool found;
};

bool VisitAddr(const TraceMapLine* line, void* context)
{
    auto* query = static_cast<AddrQuery*>(context);
    if (line->start <= query->addr && query->addr < line->end) {
        query->start = line->start;
        query->end = line->end;
        query->found = true;
        return true;
    }
    return false;
}

}  // namespace

bool TraceStackWalkMaps(TraceMapVisit visit, void* context)
{
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    LineParser parser;
    parser.Reset();
    char buf[kReadLen];
    bool stopped = false;
    ssize_t got;
    while (!stopped && (got = ReadRetrying(fd, buf, sizeof(buf))) > 0) {
        for (ssize_t i = 0; i < got && !stopped; ++i) {
            if (buf[i] != '\n') {
                parser.Feed(buf[i]);
                continue;
            }
            // A line may span two reads, since the parser keeps its state between buffers.
            // Malformed lines never reach the visitor.
            stopped = parser.Complete() && visit(&parser.line, context);
            parser.Reset();
        }
    }
    // Covers a last line that has no newline at its end.
    if (!stopped && parser.Complete()) {
        (void)visit(&parser.line, context);
    }
    (void)close(fd);
    // True says only that the file was opened, not that a visitor found something; callers test
    // their own `found` as well.
    return true;
}

// `base` and `path` are written only on success; a path longer than the caller's buffer is cut and
// still terminated.
bool TraceStackFindCode(uintptr_t pc, uintptr_t* base, char* path, uint32_t pathLen)
{
    CodeQuery query;
    query.pc = pc;
    query.base = 0;
    query.currentPath[0] = '\0';
    query.found = false;
    if (!TraceStackWalkMaps(VisitCode, &query) || !query.found) {
        return false;
    }
    *base = query.base;
    CopyPath(path, pathLen, query.currentPath);
    return true;
}

bool TraceStackFindMapping(uintptr_t addr, uintptr_t* start, uintptr_t* end)
{
    AddrQuery query = {addr, 0, 0, false};
    if (!TraceStackWalkMaps(VisitAddr, &query) || !query.found) {
        return false;
    }
    *start = query.start;
    *end = query.end;
    return true;
}
