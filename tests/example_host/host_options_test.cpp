/*
 * Checks how a command line becomes options and how those options become a node. ParseOptions
 * refuses text that does not fit its fields, and BuildNode then refuses inputs and attributes that
 * parsed well but cannot be used. The tests of the second step therefore assert a successful parse
 * before they expect a refusal. Three tables pair arguments with the error they must give, so a
 * change of wording in a message has to be made here too.
 */
#include "host_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "op_attribute_kinds.h"

namespace vixo_example {
namespace {

// Parses `args` after the program name and the required --plugin and --op.
bool Parse(std::vector<std::string> args, HostOptions* options, std::string* error,
           const std::string& opType = "AdjustBrightness")
{
    // Five fixed entries come first, so the arguments of a case start at argv[5].
    std::vector<std::string> all{"host", "--plugin", "p.so", "--op", opType};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : all) {
        // The pointers lead into the strings of all, so all must be complete before this loop: a
        // later insert could move the strings and leave argv dangling.
        argv.push_back(&arg[0]);
    }
    // Unlike the argv of main, this list has no null pointer after its last entry; the count is
    // the only end the parser gets.
    return ParseOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

// The usage is asked for without the options a run needs; the rest of the line is not read.
TEST(HostOptions, HelpEndsTheParseWithoutPlugInOrOp)
{
    // Only the first entry names its type. The element type is deduced from it, and the bare
    // braces after it convert to that type.
    for (std::vector<std::string> line : {std::vector<std::string>{"host", "--help"}, {"host", "-h"},
                                          {"host", "--debug", "-h", "--no-such-option"}}) {
        std::vector<char*> argv;
        for (auto& arg : line) {
            argv.push_back(&arg[0]);
        }
        HostOptions options;
        std::string error;
        EXPECT_TRUE(ParseOptions(static_cast<int>(argv.size()), argv.data(), &options, &error)) << error;
        EXPECT_TRUE(options.help);
    }
    // The opposite case: a complete line without the flag must leave help false, so a parser that
    // set it on each line would fail here.
    HostOptions options;
    std::string error;
    ASSERT_TRUE(Parse({}, &options, &error)) << error;
    EXPECT_FALSE(options.help);
}

// A command line the parser must refuse. args[1] is the value under test and labels a failing
// case.
struct Refusal {
    std::vector<std::string> args;
    const char* message;  // the start of the error
};

// Numbers beyond the field that takes them, and dimension lists with an empty last part, were cut
// down or read short before.
const Refusal kRefusedCommandLines[] = {
    {{"--runs", "4294967296"}, "bad number for --runs: 4294967296 (0 to 4294967295)"},
    {{"--runs", "-1"}, "bad number for --runs: -1"},
    {{"--runs", "99999999999999999999"}, "bad number for --runs"},
    {{"--test-tasks", "4294967297"}, "bad number for --test-tasks: 4294967297"},
    {{"--test-workspace", "18446744073709551615"}, "bad number for --test-workspace"},
    {{"--input", "1x224x224x3:4294967297"}, "bad tensor for --input: 1x224x224x3:4294967297"},
    {{"--input", "1x224x224x3:-2147483649"}, "bad tensor for --input"},
    {{"--output", "1x224x224x3:NHWC:4294967300"}, "bad tensor for --output"},
    {{"--input", "1x224x224x3x"}, "bad tensor for --input: 1x224x224x3x"},
    {{"--input", "1x224x224x3x:NHWC"}, "bad tensor for --input"},
    {{"--input", "x"}, "bad tensor for --input"},
    {{"--input", "3:ND:float=0.5,0.5,"}, "bad host values for --input"},
};

// 4294967296 is 2^32 and would become 0 in 32 bits, and 4294967297 would become 1, so a parser
// that only narrowed the number would take both as ordinary values.
TEST(HostOptions, NumbersOutsideTheirRangeAndTrailingSeparatorsAreRefused)
{
    for (const auto& c : kRefusedCommandLines) {
        HostOptions options;
        std::string error;
        EXPECT_FALSE(Parse(c.args, &options, &error)) << c.args[1];
        // With position 0, rfind can match only at the start of the string: it gives 0 when error
        // begins with the message and npos otherwise. That lets a row stop at a prefix such as
        // "bad number for --runs".
        EXPECT_EQ(error.rfind(c.message, 0), 0U) << c.args[1] << ": " << error;
    }
}

TEST(HostOptions, NumbersAtTheEndsOfTheirRangeAreTaken)
{
    HostOptions options;
    std::string error;
    // The bounds themselves belong to the range: 4294967295 is 2^32 - 1, 9223372036854775807 is
    // 2^63 - 1, and the input carries the largest and the smallest 32-bit signed number.
    ASSERT_TRUE(Parse({"--runs", "4294967295", "--test-tasks", "0", "--test-workspace", "9223372036854775807",
                       "--input", "1x2x3:2147483647:-2147483648"},
                      &options, &error))
        << error;
    EXPECT_EQ(options.runs, 4294967295U);
    EXPECT_EQ(options.testTasks, 0U);
    EXPECT_EQ(options.testWorkspace, 9223372036854775807ULL);
    EXPECT_TRUE(options.scriptTestKernel);
    ASSERT_EQ(options.inputs.size(), 1U);
    EXPECT_EQ(options.inputs[0].tensorSpec.dims, (std::vector<int64_t>{1, 2, 3}));
    // Compared through a cast, so the check is on the raw number that was stored and not on a
    // named format.
    EXPECT_EQ(options.inputs[0].tensorSpec.format, static_cast<ko::Format>(2147483647));
    EXPECT_EQ(options.inputs[0].tensorSpec.dataType, static_cast<ko::DataType>(INT32_MIN));
}

// An --input value that parses but cannot be built, with the whole error expected from BuildNode.
struct DimensionCase {
    const char* input;
    const char* message;
};

// An input given no values is zeros of its size: a dimension below 1 has its own message, not the
// one for inputs too large to keep.
const DimensionCase kInputDimensions[] = {
    {"1x0x224x3", "input 0 has dimension 0; an input given no values needs every dimension of at least 1"},
    {"1x-5x224x3", "input 0 has dimension -5; an input given no values needs every dimension of at least 1"},
    {"100000x100000x3", "input of more than 268435456 bytes given no values (input 0)"},
};

// The size alone would not single out the first two rows: 1 * 0 * 224 * 3 is 0 and 1 * -5 * 224 *
// 3 is negative. The third asks for 30000000000 elements, over the limit of 268435456 (2^28) bytes
// even at one byte each.
TEST(HostOptions, InputDimensionsThatGiveNoZerosAreRefusedWithTheirReason)
{
    for (const auto& c : kInputDimensions) {
        HostOptions options;
        std::string error;
        // The refusal belongs to BuildNode. If the parser had already failed, error would hold its
        // text and the checks below would say nothing about the build.
        ASSERT_TRUE(Parse({"--input", c.input}, &options, &error)) << c.input << ": " << error;
        HostNode host;
        EXPECT_FALSE(BuildNode(options, &host, &error)) << c.input;
        EXPECT_EQ(error, c.message) << c.input;
    }
}

// An op with its attributes in order. The index in a message is the position in attrs.
struct AttrCase {
    const char* op;
    std::vector<std::string> attrs;
    const char* error;  // empty: the node is built
};

// GaussianBlur given a scalar where it reads a list record read past the attribute before.
const AttrCase kAttributeKinds[] = {
    {"GaussianBlur", {"int:5", "floats:1.5,1.5", "str:reflect"}, "GaussianBlur reads attribute 0 as ints, given int"},
    {"GaussianBlur", {"float:5", "floats:1.5,1.5", "str:reflect"}, "GaussianBlur reads attribute 0 as ints, given float"},
    {"GaussianBlur", {"ints:5,5", "bool:1", "str:reflect"}, "GaussianBlur reads attribute 1 as floats, given bool"},
    {"GaussianBlur", {"ints:5,5", "str:ab", "str:reflect"}, "GaussianBlur reads attribute 1 as floats, given str"},
    {"GaussianBlur", {"ints:5,5", "floats:1.5,1.5", "ints:1"}, "GaussianBlur reads attribute 2 as str, given ints"},
    {"RgbToGrayscale", {"str:HWC", "float:3"}, "RgbToGrayscale reads attribute 1 as int, given float"},
    {"AdjustHue", {"pairs:1,2;3,4"}, "AdjustHue reads attribute 0 as str, given pairs"},
    {"GaussianBlur", {"ints:5,5", "floats:1.5,1.5", "str:reflect"}, ""},
    {"GaussianBlur", {"none:", "none:", "none:"}, ""},
    {"RgbToGrayscale", {"str:HWC", "int:1", "float:2"}, ""},
    {"AdjustBrightness", {"int:1"}, ""},
    {"NoSuchOp", {"float:1"}, ""},
};

// The accepted rows at the end of the table mark the limits of the check: "none:" passes wherever
// GaussianBlur reads an attribute, a third attribute for RgbToGrayscale is let through, and so is
// the one given to NoSuchOp.
TEST(HostOptions, AttributesOfAnotherKindThanTheOpReadsAreRefused)
{
    for (const auto& c : kAttributeKinds) {
        std::vector<std::string> args;
        // Each attribute gets its own --attr, in table order, so that attribute 1 in a message is
        // attrs[1].
        for (const auto& attr : c.attrs) {
            args.push_back("--attr");
            args.push_back(attr);
        }
        HostOptions options;
        std::string error;
        ASSERT_TRUE(Parse(args, &options, &error, c.op)) << error;
        HostNode host;
        // An empty expected error stands for success, so the same three checks serve both kinds of
        // row: result, text and node must agree.
        EXPECT_EQ(BuildNode(options, &host, &error), std::string(c.error).empty()) << c.op << " " << c.attrs[0];
        EXPECT_EQ(error, c.error) << c.op << " " << c.attrs[0];
        EXPECT_EQ(host.node != nullptr, std::string(c.error).empty()) << c.op;
    }
}

// The value is wrong twice: x is no number, and GaussianBlur reads attribute 0 as ints, not
// floats. Only the first fault may be reported.
TEST(HostOptions, AValueThatCannotBeReadIsRefusedBeforeItsKind)
{
    HostOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--attr", "floats:1.5,x"}, &options, &error, "GaussianBlur"));
    HostNode host;
    EXPECT_FALSE(BuildNode(options, &host, &error));
    EXPECT_EQ(error, "bad attribute: floats:1.5,x");
}

}  // namespace
}  // namespace vixo_example
