/*
 * Checks the wire header rules as plain functions on bytes and structs, without a session.
 * Received buffers are judged by CheckReceivedMsg, which looks at magic and version and then
 * compares lengths as strictly as the given MsgFit demands. File slices go one after another
 * through AcceptFileSlice, which keeps its state in a FileRecvProgress shared by the slices of one
 * transfer. Two smaller tests cover the end marker and the mapping from components to request
 * classes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "oxa_msg_proto_header.h"
#include "oxacore_api_components.h"

namespace {

using Oxa::MsgFit;
using Oxa::MsgProto;

// Stated and real payload length are separate parameters, so a header can promise more or less
// than follows it. The copy at the front needs the header struct to be no larger than
// MSG_HEADER_LEN, since the buffer may hold nothing else.
std::vector<uint8_t> MessageBytes(uint32_t sliceLen, size_t payloadBytes)
{
    std::vector<uint8_t> bytes(Oxa::MSG_HEADER_LEN + payloadBytes, 0x5A);
    MsgProto header{};
    Oxa::StampMsgHeader(header);
    header.sliceLen = sliceLen;
    header.totalLen = sliceLen;
    std::memcpy(bytes.data(), &header, sizeof(header));
    return bytes;
}

// The magic 0xC396 goes out low byte first, hence 0x96 before 0xC3; the version follows, then a
// reserved byte.
TEST(MsgProtoHeader, StampedHeaderStartsWithMagicAndVersionOnTheWire)
{
    std::vector<uint8_t> bytes = MessageBytes(5, 5);
    EXPECT_EQ(bytes[0], 0x96);
    EXPECT_EQ(bytes[1], 0xC3);
    EXPECT_EQ(bytes[2], 0x10);
    EXPECT_EQ(bytes[3], 0x00);
}

// One buffer and the verdict on it: it is built from the two lengths, optionally altered in one
// byte, and handed over whole or cut short.
struct CheckCase {
    const char* name;
    uint32_t sliceLen;
    size_t payloadBytes;
    size_t arrived;  // bytes handed to the check; SIZE_MAX = all
    int patchOffset;  // -1 = none
    uint8_t patchValue;
    MsgFit fit;
    int expected;
};

void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReceivedMsgCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(ReceivedMsgCheck, RefusesWhatDoesNotMatchItsHeader)
{
    const CheckCase& c = GetParam();
    std::vector<uint8_t> bytes = MessageBytes(c.sliceLen, c.payloadBytes);
    // The byte is changed after the header was stamped, so each patched case differs from a valid
    // message in that byte alone.
    if (c.patchOffset >= 0) {
        bytes[static_cast<size_t>(c.patchOffset)] = c.patchValue;
    }
    size_t arrived = c.arrived == SIZE_MAX ? bytes.size() : c.arrived;
    const MsgProto* header = nullptr;
    EXPECT_EQ(Oxa::CheckReceivedMsg(bytes.data(), static_cast<int64_t>(arrived), c.fit, &header), c.expected);
    // The header pointer is set only for an accepted message, so it stays null whenever the code
    // is not PROTO_OK.
    EXPECT_EQ(header != nullptr, c.expected == Oxa::PROTO_OK);
}

// Exact wants header plus slice to equal what arrived, so 24 + 5 = 29 passes and a stated 6 or 4
// does not. AtLeast allows extra bytes, 5 out of 9, but not 9 out of 5. HeaderOnly ignores the
// lengths yet still needs all 24 header bytes and a valid version. With 0xFFFFFFFF the sum would
// wrap to 23 in 32 bits, and the message must be refused all the same.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceivedMsgCheck,
    testing::Values(CheckCase{"exact", 5, 5, SIZE_MAX, -1, 0, MsgFit::Exact, 0},
                    CheckCase{"headerAlone", 0, 0, SIZE_MAX, -1, 0, MsgFit::Exact, 0},
                    CheckCase{"sliceLenOneMore", 6, 5, SIZE_MAX, -1, 0, MsgFit::Exact, 1},
                    CheckCase{"sliceLenOneLess", 4, 5, SIZE_MAX, -1, 0, MsgFit::Exact, 1},
                    CheckCase{"sliceLenWrapsWithHeader", 0xFFFFFFFFu, 5, SIZE_MAX, -1, 0, MsgFit::Exact, 1},
                    CheckCase{"truncatedHeader", 0, 0, 23, -1, 0, MsgFit::HeaderOnly, 1},
                    CheckCase{"nothingArrived", 0, 0, 0, -1, 0, MsgFit::HeaderOnly, 1},
                    CheckCase{"badMagicLow", 5, 5, SIZE_MAX, 0, 0x97, MsgFit::Exact, 1},
                    CheckCase{"badMagicHigh", 5, 5, SIZE_MAX, 1, 0xC4, MsgFit::Exact, 1},
                    CheckCase{"badVersion", 5, 5, SIZE_MAX, 2, 0x11, MsgFit::HeaderOnly, 1},
                    CheckCase{"reservedIgnored", 5, 5, SIZE_MAX, 3, 0x7F, MsgFit::Exact, 0},
                    CheckCase{"extraBytesBehindSlice", 5, 9, SIZE_MAX, -1, 0, MsgFit::AtLeast, 0},
                    CheckCase{"sliceBeyondArrived", 9, 5, SIZE_MAX, -1, 0, MsgFit::AtLeast, 1},
                    CheckCase{"controlLengthsUnused", 1000, 0, SIZE_MAX, -1, 0, MsgFit::HeaderOnly, 0}),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// The length alone would be enough for a header, so the refusal comes from the null pointer.
TEST(MsgProtoHeader, NullBufferIsMalformed)
{
    const MsgProto* header = nullptr;
    EXPECT_EQ(Oxa::CheckReceivedMsg(nullptr, 24, MsgFit::HeaderOnly, &header), Oxa::PROTO_MALFORMED);
}

// Field order is total, length, offset: {10, 4, 6} means 4 bytes at offset 6 of a 10-byte file.
struct Slice {
    uint32_t totalLen;
    uint32_t sliceLen;
    uint32_t offset;
};

struct TransferCase {
    const char* name;
    std::vector<Slice> slices;
    int lastCode;         // code of the last slice; all before it pass
    bool lastCompletes;
};

void PrintTo(const TransferCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileSliceSequence : public testing::TestWithParam<TransferCase> {};

TEST_P(FileSliceSequence, CompletesOnlyWithoutGaps)
{
    const TransferCase& c = GetParam();
    // The progress lives as long as one transfer; each slice is judged against what the earlier
    // ones left in it.
    Oxa::FileRecvProgress progress;
    for (size_t i = 0; i < c.slices.size(); ++i) {
        MsgProto slice{};
        slice.totalLen = c.slices[i].totalLen;
        slice.sliceLen = c.slices[i].sliceLen;
        slice.offset = c.slices[i].offset;
        // Preset to true so that a refused or unfinished slice has to clear it; a call that left
        // it untouched would fail the check.
        bool complete = true;
        int code = Oxa::AcceptFileSlice(progress, slice, complete);
        if (i + 1 < c.slices.size()) {
            // Stops at the first surprise, because the verdict on later slices depends on the
            // progress of this one.
            ASSERT_EQ(code, Oxa::PROTO_OK) << "slice " << i;
            ASSERT_FALSE(complete) << "slice " << i;
        } else {
            EXPECT_EQ(code, c.lastCode);
            EXPECT_EQ(complete, c.lastCompletes);
        }
    }
}

// A transfer completes when offset plus length reaches the total, as in 512000 + 512000 = 1024000.
// In offsetWrapsToTotal, 0xFFFFFFFE + 6 wraps to 4 in 32 bits and would look like the end of a
// 4-byte file, so the check must not trust that sum. The total has to stay the same from slice to
// slice, and a slice of 512001 bytes is over the limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileSliceSequence,
    testing::Values(TransferCase{"twoSlices", {{10, 6, 0}, {10, 4, 6}}, 0, true},
                    TransferCase{"emptyFile", {{0, 0, 0}}, 0, true},
                    TransferCase{"fullSlices", {{1024000, 512000, 0}, {1024000, 512000, 512000}}, 0, true},
                    TransferCase{"firstOfSeveral", {{1024001, 512000, 0}}, 0, false},
                    TransferCase{"skippedSlice", {{12, 4, 0}, {12, 4, 8}}, 1, false},
                    TransferCase{"repeatedSlice", {{12, 4, 0}, {12, 4, 0}}, 1, false},
                    TransferCase{"firstSliceNotAtStart", {{10, 4, 6}}, 1, false},
                    TransferCase{"totalChanges", {{10, 4, 0}, {12, 4, 4}}, 1, false},
                    TransferCase{"sliceBeyondTotal", {{10, 4, 0}, {10, 7, 4}}, 1, false},
                    TransferCase{"sliceAboveLimit", {{600000, 512001, 0}}, 1, false},
                    TransferCase{"offsetWrapsToTotal", {{4, 2, 0}, {4, 6, 0xFFFFFFFEu}}, 1, false},
                    TransferCase{"emptySliceOfAFile", {{10, 4, 0}, {10, 0, 4}}, 1, false}),
    [](const testing::TestParamInfo<TransferCase>& info) { return std::string(info.param.name); });

TEST(EndMsg, MarkerEndsTheExchangeAlsoWithBytesBehindIt)
{
    const std::string marker = Oxa::HDC_END_MSG;
    EXPECT_TRUE(Oxa::IsEndMsg(marker));
    EXPECT_TRUE(Oxa::IsEndMsg(marker + "tail"));
    // The first 43 bytes are not enough, and a change at index 43 is noticed too, so the
    // comparison covers at least 44 bytes. What follows the marker does not matter.
    EXPECT_FALSE(Oxa::IsEndMsg(marker.substr(0, 43)));
    std::string changed = marker;
    changed[43] = '!';
    EXPECT_FALSE(Oxa::IsEndMsg(changed));
    EXPECT_FALSE(Oxa::IsEndMsg(""));
}

// Values without a request class of their own, the count constant as well as a number outside the
// enum, give NR_IDE_CMD_CLASS, which callers can test for.
TEST(ComponentTable, RequestClassByComponent)
{
    const std::vector<std::pair<ComponentType, cmd_class>> rows = {
        {COMPONENT_GETD_FILE, IDE_FILE_GETD_REQ}, {COMPONENT_LOG_BACKHAUL, IDE_LOG_BACKHAUL_REQ},
        {COMPONENT_LOG_LEVEL, IDE_LOG_LEVEL_REQ}, {COMPONENT_DUMP, IDE_DUMP_REQ},
        {COMPONENT_TRACE, IDE_TRACE_REQ},         {COMPONENT_ZONREPORT, IDE_ZONREPORT_REQ},
        {NR_COMPONENTS, NR_IDE_CMD_CLASS},        {static_cast<ComponentType>(9), NR_IDE_CMD_CLASS},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Oxa::GetReqTypeByComponentType(row.first), row.second) << row.first;
    }
}

}  // namespace
