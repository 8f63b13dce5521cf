/*
 * Turns the example host's command line into a HostOptions, and that into a node. ParseOptions
 * walks the arguments once; the small parsers above it take a text as a whole or refuse it, so a
 * typo is not read as a shorter valid value. Tensor texts become a TensorSpec, while =VALUES and
 * JPEG files become raw bytes beside it. BuildNode copies those bytes, or zeros, into the HostNode
 * and points the input tensors there, so the HostNode must stay alive as long as its node is used.
 * Failures return false with a message in `error`.
 */
#include "host_options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <cstdint>

#include "op_attribute_kinds.h"

namespace vixo_example {
namespace {

// Base 0 lets the prefix choose the base: "0x10" is 16, "010" is 8 and "10" is 10. `*value` is
// written only on success.
bool ParseInt(const std::string& text, int64_t* value)
{
    // On an empty text strtoll leaves `end` at the terminator, which the check below would take
    // for a good 0.
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would make
    // a good number look out of range.
    errno = 0;
    long long parsed = std::strtoll(text.c_str(), &end, 0);
    // Something left over refuses the text: "12a" stops at 'a' and "abc" at its first letter. A
    // number beyond 64 bits sets errno.
    if (errno != 0 || *end != '\0') {
        return false;
    }
    *value = parsed;
    return true;
}

// A real number that fits T (infinities and NaN are taken as given).
template <typename T>
bool ParseReal(const std::string& text, T* value)
{
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    double parsed = std::strtod(text.c_str(), &end);
    // With T = float, 1e39 is a finite double above the largest float and is refused, since
    // casting it would be undefined. 1e999 already fails through errno, and "inf" is not finite,
    // so it skips the range test.
    if (errno != 0 || *end != '\0' || (std::isfinite(parsed) && std::fabs(parsed) > std::numeric_limits<T>::max())) {
        return false;
    }
    *value = static_cast<T>(parsed);
    return true;
}

// Every part, a trailing empty one too (so "1x2x" is refused, not read as 1x2); none for an empty
// text.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    if (text.empty()) {
        return parts;
    }
    size_t start = 0;
    for (size_t end = text.find(separator); end != std::string::npos; end = text.find(separator, start)) {
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // For "1x2x" the loop pushes "1" and "2" and leaves `start` at 4, the text's length, where
    // substr is still valid and gives the empty last part.
    parts.push_back(text.substr(start));
    return parts;
}

// An integer within [low, high].
bool ParseIntIn(const std::string& text, int64_t low, int64_t high, int64_t* value)
{
    // Parsed into a local, so that `*value` keeps its old content when the number is out of range.
    int64_t v = 0;
    if (!ParseInt(text, &v) || v < low || v > high) {
        return false;
    }
    *value = v;
    return true;
}

// Comma-separated values, each read by `parse`.
template <typename T>
bool ParseList(const std::string& text, bool (*parse)(const std::string&, T*), std::vector<T>* values)
{
    // An empty text has no parts and succeeds with nothing added, while "1,,2" fails on its empty
    // part. Values before a bad one are already appended, so the list is of no use after a
    // failure.
    for (const auto& part : Split(text, ',')) {
        T v = 0;
        if (!parse(part, &v)) {
            return false;
        }
        values->push_back(v);
    }
    return true;
}

// Copies the value's bytes as they lie in memory, so the elements end up packed one after another
// in the machine's byte order.
template <typename T>
void AppendElement(std::vector<uint8_t>* bytes, T value)
{
    const auto* first = reinterpret_cast<const uint8_t*>(&value);
    bytes->insert(bytes->end(), first, first + sizeof(T));
}

// Appends the number in T's width, or nothing when it does not fit.
template <typename T>
bool AppendInteger(const std::string& text, std::vector<uint8_t>* bytes)
{
    using Limits = std::numeric_limits<T>;
    int64_t v = 0;
    // The sign picks the comparison. A negative number is compared signed, so -1 is below the 0 of
    // an unsigned T. Others are compared as uint64_t, because the largest uint64_t would become -1
    // as an int64_t and refuse them all. With T = uint8_t, 255 passes and 256 does not; with T =
    // uint64_t the top is INT64_MAX, as ParseInt reads signed numbers.
    if (!ParseInt(text, &v) || (v < 0 ? v < static_cast<int64_t>(Limits::min())
                                      : static_cast<uint64_t>(v) > static_cast<uint64_t>(Limits::max()))) {
        return false;
    }
    AppendElement(bytes, static_cast<T>(v));
    return true;
}

// The counterpart of AppendInteger for floating types; here the range check sits in ParseReal,
// which already yields a T.
template <typename T>
bool AppendReal(const std::string& text, std::vector<uint8_t>* bytes)
{
    T v = 0;
    if (!ParseReal(text, &v)) {
        return false;
    }
    AppendElement(bytes, v);
    return true;
}

// VALUES of an input's =VALUES: one per element of its shape, written as its data type's elements.
bool ParseHostValues(const std::string& text, const vixo_test::TensorSpec& tensorSpec, std::vector<uint8_t>* bytes,
                     std::string* error)
{
    using Writer = bool (*)(const std::string&, std::vector<uint8_t>*);
    // The data type picks both the parser and the element width. Types without an entry, such as
    // float16 and bf16, can still be declared through ParseTensor but take no host values.
    static const std::map<ko::DataType, Writer> writers{
        {ko::DT_FLOAT, AppendReal<float>},      {ko::DT_DOUBLE, AppendReal<double>},
        {ko::DT_INT8, AppendInteger<int8_t>},   {ko::DT_UINT8, AppendInteger<uint8_t>},
        {ko::DT_INT16, AppendInteger<int16_t>}, {ko::DT_UINT16, AppendInteger<uint16_t>},
        {ko::DT_INT32, AppendInteger<int32_t>}, {ko::DT_UINT32, AppendInteger<uint32_t>},
        {ko::DT_INT64, AppendInteger<int64_t>}, {ko::DT_UINT64, AppendInteger<uint64_t>}};
    auto writer = writers.find(tensorSpec.dataType);
    if (writer == writers.end()) {
        *error = "host values of data type " + std::to_string(tensorSpec.dataType) + " are not supported";
        return false;
    }
    const std::vector<std::string> values = Split(text, ',');
    // Counted against the values, so that no product of dimensions can overflow.
    uint64_t elements = 1;
    for (int64_t dim : tensorSpec.dims) {
        // `elements` is at least 1 here, so the division is defined, and the test keeps the
        // product from passing the value count. For 2x3 with six values, 2 <= 6/1 and 3 <= 6/2,
        // giving 6. With five values, 3 > 5/2 = 2, and the 0 marks the mismatch.
        if (dim <= 0 || static_cast<uint64_t>(dim) > values.size() / elements) {
            elements = 0;
            break;
        }
        elements *= static_cast<uint64_t>(dim);
    }
    // The emptiness test is needed on its own: with no values a positive dimension exceeds 0/1,
    // `elements` becomes 0 and would equal the count.
    if (values.empty() || elements != values.size()) {
        *error = "the shape's element count and the " + std::to_string(values.size()) + " host value(s) differ";
        return false;
    }
    for (const auto& value : values) {
        // A bad value leaves the earlier ones in `bytes`; ParseOptions then fails and drops the
        // tensor that holds them.
        if (!writer->second(value, bytes)) {
            *error = "bad host value " + value + " for data type " + std::to_string(tensorSpec.dataType);
            return false;
        }
    }
    return true;
}

// A known name wins. Other texts must be numbers that fit int32_t, hex included, so a format word
// without a name can still be given. Case matters: "nchw" is refused.
bool ParseNamed(const std::string& text, const std::map<std::string, int64_t>& names, int32_t* value)
{
    auto it = names.find(text);
    int64_t v = 0;
    if (it != names.end()) {
        v = it->second;
    } else if (!ParseIntIn(text, INT32_MIN, INT32_MAX, &v)) {
        return false;
    }
    *value = static_cast<int32_t>(v);
    return true;
}

// DIMS[:FORMAT[:DTYPE]], for example 1x224x224x3:NHWC:uint8.
bool ParseTensor(const std::string& text, vixo_test::TensorSpec* tensorSpec)
{
    // YUV tensors carry their sub-format in bits 8 to 23 of the format word.
    static const std::map<std::string, int64_t> formats{{"NCHW", ko::FORMAT_NCHW},
                                                        {"NHWC", ko::FORMAT_NHWC},
                                                        {"ND", ko::FORMAT_ND},
                                                        {"YUV420SP", ko::FORMAT_YUV | (1 << 8)},
                                                        {"YVU420SP", ko::FORMAT_YUV | (2 << 8)}};
    static const std::map<std::string, int64_t> types{
        {"float", ko::DT_FLOAT},   {"float32", ko::DT_FLOAT},   {"float16", ko::DT_FLOAT16}, {"int8", ko::DT_INT8},
        {"int32", ko::DT_INT32},   {"uint8", ko::DT_UINT8},     {"int16", ko::DT_INT16},     {"uint16", ko::DT_UINT16},
        {"uint32", ko::DT_UINT32}, {"int64", ko::DT_INT64},     {"uint64", ko::DT_UINT64},   {"double", ko::DT_DOUBLE},
        {"bf16", ko::DT_BF16}};
    std::vector<std::string> parts = Split(text, ':');
    // No part can be skipped: "3::float" has an empty format, which ParseNamed refuses, so a data
    // type needs a format before it.
    if (parts.empty() || parts.size() > 3) {
        return false;
    }
    for (const auto& dim : Split(parts[0], 'x')) {
        int64_t v = 0;
        // Zero and negative dimensions pass here. For inputs they are refused later, by
        // ParseHostValues or TensorBytes; those of an output reach the node builder as given.
        if (!ParseInt(dim, &v)) {
            return false;
        }
        // Appended, not assigned, so the caller has to pass a spec whose `dims` is still empty.
        tensorSpec->dims.push_back(v);
    }
    if (tensorSpec->dims.empty() || tensorSpec->dims.size() > kort::Shape::kMaxDimNum) {
        return false;
    }
    int32_t value = 0;
    // A part left out keeps what the TensorSpec already holds, so the defaults are those of its
    // own members.
    if (parts.size() > 1) {
        if (!ParseNamed(parts[1], formats, &value)) {
            return false;
        }
        tensorSpec->format = static_cast<ko::Format>(value);
    }
    if (parts.size() > 2) {
        if (!ParseNamed(parts[2], types, &value)) {
            return false;
        }
        tensorSpec->dataType = static_cast<ko::DataType>(value);
    }
    return true;
}

// The example host keeps every input in host memory; larger inputs are refused.
constexpr uint64_t kMaxZeroInputBytes = 256ULL << 20;

// The bytes of zeros an input given no values holds; false with a message when its shape has a
// dimension below 1 or it would be larger than the host keeps.
bool TensorBytes(const vixo_test::TensorSpec& tensorSpec, size_t inputIdx, uint64_t* bytes, std::string* error)
{
    // storageDims and tensorDataType, where set, go before dims and dataType. ParseTensor sets
    // neither, so for a tensor from the command line the plain pair counts.
    const std::vector<int64_t>& dims = tensorSpec.storageDims ? *tensorSpec.storageDims : tensorSpec.dims;
    uint64_t total = vixo_test::ElementBytes(tensorSpec.tensorDataType.value_or(tensorSpec.dataType));
    for (int64_t dim : dims) {
        if (dim <= 0) {
            *error = "input " + std::to_string(inputIdx) + " has dimension " + std::to_string(dim) +
                     "; an input given no values needs every dimension of at least 1";
            return false;
        }
        // Dividing the limit avoids an overflow in total * dim. With 4-byte elements, 1024x1024
        // brings `total` to 4194304; the limit of 268435456 divided by that is 64, so a third
        // dimension of 64 just fits and 65 is refused.
        if (static_cast<uint64_t>(dim) > kMaxZeroInputBytes / total) {
            *error = "input of more than " + std::to_string(kMaxZeroInputBytes) + " bytes given no values (input " +
                     std::to_string(inputIdx) + ")";
            return false;
        }
        total *= static_cast<uint64_t>(dim);
    }
    *bytes = total;
    return true;
}

// The most a number option takes: what its field holds.
int64_t NumberLimit(const std::string& option)
{
    if (option == "--trace-device") {
        return 1023;
    }
    // testWorkspace is a uint64_t, but ParseInt reads signed numbers, so INT64_MAX is the most
    // that can arrive. ParseOptions takes both its check and its message from here, which keeps
    // the two in step.
    return option == "--test-workspace" ? INT64_MAX : static_cast<int64_t>(UINT32_MAX);
}

// A JPEG file bigger than this is refused rather than read whole.
constexpr uint64_t kMaxJpegBytes = 64ULL << 20;

// The string tensor of a JPEG op type: two u64 in the machine's order, the offset of the JPEG bytes
// from the tensor's start and their length, then the bytes.
bool ReadJpegInput(const std::string& path, InputOption* input, std::string* error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = "cannot open the JPEG file " + path;
        return false;
    }
    // The JPEG bytes follow the header directly, so their offset is the header's own size, 16. The
    // length is known only after reading.
    const uint64_t header[2] = {sizeof(header), 0};
    // Sixteen zero bytes hold the header's place, so the file's bytes land at offset 16 and need
    // no move later.
    std::vector<uint8_t> bytes(sizeof(header));
    uint8_t chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0 && bytes.size() <= kMaxJpegBytes) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart and
    // has to be asked before fclose ends the stream.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    const uint64_t length = bytes.size() - sizeof(header);
    if (failed || length == 0 || length > kMaxJpegBytes) {
        *error = "the JPEG file " + path + " is unreadable, empty or over " + std::to_string(kMaxJpegBytes) + " bytes";
        return false;
    }
    // A file of 1000 bytes gives the header {16, 1000} and a tensor of 1016 bytes.
    const uint64_t filled[2] = {header[0], length};
    std::memcpy(bytes.data(), filled, sizeof(filled));
    // The single dimension counts header and data together. hostData is not empty after this, so
    // BuildNode takes these bytes instead of zeros.
    input->tensorSpec.dims = {static_cast<int64_t>(bytes.size())};
    input->tensorSpec.format = ko::FORMAT_ND;
    input->tensorSpec.dataType = ko::DT_UINT8;
    input->hostData = std::move(bytes);
    return true;
}

}  // namespace

// The defaults and limits in this text repeat those of HostOptions, NumberLimit and ParseOptions,
// so a change there has to be made here too.
std::string Usage(const char* program)
{
    return std::string("usage: ") + program +
           " --plugin PATH --op TYPE [options]\n"
           "  --input DIMS[:FORMAT[:DTYPE]][=VALUES]\n"
           "                                  an op input, e.g. 1x224x224x3:NHWC:uint8 (repeatable); with\n"
           "                                  VALUES (one per element, e.g. 3:ND:float=0.5,0.5,0.5) it holds\n"
           "                                  them as host data, as configuration inputs need\n"
           "  --jpeg FILE                     an input holding the JPEG file as the JPEG op types take it:\n"
           "                                  the offset and length of its bytes, then the bytes\n"
           "  --output DIMS[:FORMAT[:DTYPE]]  an op output (repeatable); with neither, one of each\n"
           "                                  1x224x224x3:NHWC:uint8; FORMAT NCHW, NHWC, ND, YUV420SP,\n"
           "                                  YVU420SP or a format word\n"
           "  --attr KIND:VALUE               an attribute in op order: int:3, float:0.5, bool:1, str:HWC,\n"
           "                                  ints:1,2,3, floats:1.5,0.5, pairs:1,2;3,4, none: (repeatable)\n"
           "  --no-stream                     give the node no stream\n"
           "  --runs N                        task requests to run (default 1, at most 4294967295)\n"
           "  --test-workspace BYTES          workspace that VixoTestScripted asks for (the test plug-in)\n"
           "  --test-tasks N                  task descriptors that VixoTestScripted writes (default 1)\n"
           "  --trace-device N                collect the trace events of a simulated device N (0 to 1023)\n"
           "                                  into event files below VELMAR_WORK_PATH\n"
           "  --debug                         show debug and info records too\n"
           "  --help, -h                      show this usage\n";
}

// A repeated --plugin, --op or number option keeps its last value, while inputs, outputs and
// attributes add up. After a failure `options` may be partly filled.
bool ParseOptions(int argc, char** argv, HostOptions* options, std::string* error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the following argument and moves `i` past it. The value is not inspected, so "--op
        // --debug" makes "--debug" the op type.
        auto next = [&](std::string* value) {
            if (i + 1 >= argc) {
                *error = arg + " needs a value";
                return false;
            }
            *value = argv[++i];
            return true;
        };
        std::string value;
        int64_t number = 0;
        if (arg == "--help" || arg == "-h") {
            options->help = true;
            return true;
        }
        if (arg == "--plugin" || arg == "--op") {
            if (!next(&value)) {
                return false;
            }
            (arg == "--plugin" ? options->plugin : options->opType) = value;
        } else if (arg == "--input" || arg == "--output") {
            InputOption tensor;
            if (!next(&value)) {
                return false;
            }
            // The first '=' of an input parts the tensor from its values. In an output the '='
            // stays in the text, where ParseTensor refuses it as part of a number or name. Without
            // one, substr(0, npos) is the whole value.
            const size_t equals = arg == "--input" ? value.find('=') : std::string::npos;
            if (!ParseTensor(value.substr(0, equals), &tensor.tensorSpec)) {
                *error = "bad tensor for " + arg + ": " + value;
                return false;
            }
            // `error` is passed down and then read back, so the reason from ParseHostValues ends
            // up behind the option's own text.
            if (equals != std::string::npos &&
                !ParseHostValues(value.substr(equals + 1), tensor.tensorSpec, &tensor.hostData, error)) {
                *error = "bad host values for " + arg + " " + value + ": " + *error;
                return false;
            }
            if (arg == "--input") {
                options->inputs.push_back(tensor);
            } else {
                options->outputs.push_back(tensor.tensorSpec);
            }
        } else if (arg == "--jpeg") {
            // Read in place: a local copy trips a false uninitialised-use warning of GCC 12 in the
            // thread-sanitizer build.
            options->inputs.emplace_back();
            if (!next(&value) || !ReadJpegInput(value, &options->inputs.back(), error)) {
                return false;
            }
        } else if (arg == "--attr") {
            size_t colon = std::string::npos;
            // Only the first colon splits: "str:a:b" is kind str with value "a:b", and "none:"
            // needs its colon although its value is empty. Kind and value are checked later, in
            // BuildNode.
            if (!next(&value) || (colon = value.find(':')) == std::string::npos) {
                *error = "bad attribute: " + value;
                return false;
            }
            options->attrs.push_back(AttrOption{value.substr(0, colon), value.substr(colon + 1)});
        } else if (arg == "--runs" || arg == "--test-workspace" || arg == "--test-tasks" || arg == "--trace-device") {
            // The limit keeps the number within its field, so the casts below lose nothing. 0 is
            // accepted for all four options, --runs included.
            if (!next(&value) || !ParseIntIn(value, 0, NumberLimit(arg), &number)) {
                *error = "bad number for " + arg + ": " + value + " (0 to " + std::to_string(NumberLimit(arg)) + ")";
                return false;
            }
            if (arg == "--runs") {
                options->runs = static_cast<uint32_t>(number);
            } else if (arg == "--trace-device") {
                options->traceDevice = static_cast<int32_t>(number);
            } else if (arg == "--test-workspace") {
                options->testWorkspace = static_cast<uint64_t>(number);
                // Set even when the number equals the default, so that a given option can be told
                // from an absent one.
                options->scriptTestKernel = true;
            } else {
                options->testTasks = static_cast<uint32_t>(number);
                options->scriptTestKernel = true;
            }
        } else if (arg == "--no-stream") {
            options->stream = false;
        } else if (arg == "--debug") {
            options->debug = true;
        } else {
            *error = "unknown option " + arg;
            return false;
        }
    }
    // Checked after the loop because the options may come in any order.
    if (options->plugin.empty() || options->opType.empty()) {
        *error = "--plugin and --op are required";
        return false;
    }
    // The defaults come only as a pair: with an --input alone the node gets no output. The empty
    // host data makes BuildNode supply zeros.
    if (options->inputs.empty() && options->outputs.empty()) {
        options->inputs.push_back(InputOption{vixo_test::TensorSpec{{1, 224, 224, 3}}, {}});
        options->outputs.push_back(vixo_test::TensorSpec{{1, 224, 224, 3}});
    }
    return true;
}

// The builder gets inputs, outputs and attributes each in command-line order. `host->node` is set
// at the very end, so after a failure `host` may hold buffers but gets no new node.
bool BuildNode(const HostOptions& options, HostNode* host, std::string* error)
{
    vixo_test::NodeBuilder builder(options.opType);
    // Reserved so that no buffer moves once a tensor points at it.
    host->hostData.reserve(options.inputs.size());
    for (const auto& input : options.inputs) {
        vixo_test::TensorSpec tensorSpec = input.tensorSpec;
        // Empty means that no values were given: ParseHostValues refuses an empty list, and a JPEG
        // input has at least its header.
        if (!input.hostData.empty()) {
            host->hostData.push_back(input.hostData);
        } else {
            // Inputs given no values are zeros in host memory, so a kernel that reads one on the
            // host reads real bytes, as it would from the runtime.
            uint64_t bytes = 0;
            // Each earlier input has pushed one buffer, so for a fresh HostNode the buffer count
            // is this input's index in the message.
            if (!TensorBytes(tensorSpec, host->hostData.size(), &bytes, error)) {
                return false;
            }
            host->hostData.emplace_back(static_cast<size_t>(bytes), 0);
        }
        // This is the address of the HostNode's copy, so the input data does not depend on
        // `options` staying alive.
        tensorSpec.address = host->hostData.back().data();
        builder.Input(tensorSpec);
    }
    for (const auto& tensorSpec : options.outputs) {
        builder.Output(tensorSpec);
    }
    for (size_t index = 0; index < options.attrs.size(); ++index) {
        const AttrOption& attr = options.attrs[index];
        int64_t number = 0;
        float real = 0;
        std::vector<int64_t> list;
        std::vector<float> reals;
        // Where the condition also parses the value, a bad one such as int:abc falls through to
        // the last `else` and gets the same message as an unknown kind.
        if (attr.kind == "int" && ParseInt(attr.value, &number)) {
            builder.IntAttr(number);
        } else if (attr.kind == "float" && ParseReal(attr.value, &real)) {
            builder.FloatAttr(real);
        } else if (attr.kind == "floats" && ParseList(attr.value, ParseReal<float>, &reals)) {
            builder.RawAttr(vixo_test::ListFloatRecord(reals));
        } else if (attr.kind == "bool" && (attr.value == "0" || attr.value == "1" || attr.value == "true" ||
                                           attr.value == "false")) {
            builder.BoolAttr(attr.value == "1" || attr.value == "true");
        } else if (attr.kind == "str") {
            builder.StringAttr(attr.value);
        } else if (attr.kind == "ints" && ParseList(attr.value, ParseInt, &list)) {
            builder.ListIntAttr(list);
        } else if (attr.kind == "pairs") {
            std::vector<std::vector<int64_t>> rows;
            // "1,2;3,4" gives the rows {1,2} and {3,4}. Row length is not checked, and "1,2;" adds
            // an empty second row, since ParseList accepts an empty text. A bad number has to fail
            // here, as the last `else` is out of reach once this branch is taken.
            for (const auto& row : Split(attr.value, ';')) {
                rows.emplace_back();
                if (!ParseList(row, ParseInt, &rows.back())) {
                    *error = "bad pairs attribute: " + attr.value;
                    return false;
                }
            }
            builder.ListListIntAttr(rows);
        } else if (attr.kind == "none") {
            builder.AbsentAttr();
        } else {
            *error = "bad attribute: " + attr.kind + ":" + attr.value;
            return false;
        }
        // `index` is the attribute's place in op order, with a "none" counted like the others.
        if (!CheckAttributeKind(options.opType, index, attr.kind, error)) {
            return false;
        }
    }
    if (!options.stream) {
        builder.NoStream();
    }
    host->node = builder.Build();
    return true;
}

}  // namespace vixo_example
