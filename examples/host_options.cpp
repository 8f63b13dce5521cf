#include "host_options.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>

namespace vixo_example {
namespace {

bool ParseInt(const std::string& text, int64_t* value)
{
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    long long parsed = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0') {
        return false;
    }
    *value = parsed;
    return true;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) {
        parts.push_back(part);
    }
    return parts;
}

bool ParseIntList(const std::string& text, std::vector<int64_t>* values)
{
    for (const auto& part : Split(text, ',')) {
        int64_t v = 0;
        if (!ParseInt(part, &v)) {
            return false;
        }
        values->push_back(v);
    }
    return true;
}

bool ParseNamed(const std::string& text, const std::map<std::string, int64_t>& names, int32_t* value)
{
    auto it = names.find(text);
    int64_t v = 0;
    if (it != names.end()) {
        v = it->second;
    } else if (!ParseInt(text, &v)) {
        return false;
    }
    *value = static_cast<int32_t>(v);
    return true;
}

// DIMS[:FORMAT[:DTYPE]], for example 1x224x224x3:NHWC:uint8.
bool ParseTensor(const std::string& text, vixo_test::TensorSpec* spec)
{
    // YUV tensors carry their sub-format in bits 8 to 23 of the format word.
    static const std::map<std::string, int64_t> formats{{"NCHW", ko::FORMAT_NCHW},
                                                        {"NHWC", ko::FORMAT_NHWC},
                                                        {"ND", ko::FORMAT_ND},
                                                        {"YUV420SP", ko::FORMAT_YUV | (1 << 8)},
                                                        {"YVU420SP", ko::FORMAT_YUV | (2 << 8)}};
    static const std::map<std::string, int64_t> types{
        {"float32", ko::DT_FLOAT}, {"float16", ko::DT_FLOAT16}, {"int8", ko::DT_INT8},    {"int32", ko::DT_INT32},
        {"uint8", ko::DT_UINT8},   {"int16", ko::DT_INT16},     {"uint16", ko::DT_UINT16}, {"uint32", ko::DT_UINT32},
        {"int64", ko::DT_INT64},   {"uint64", ko::DT_UINT64},   {"double", ko::DT_DOUBLE}, {"bf16", ko::DT_BF16}};
    std::vector<std::string> parts = Split(text, ':');
    if (parts.empty() || parts.size() > 3) {
        return false;
    }
    for (const auto& dim : Split(parts[0], 'x')) {
        int64_t v = 0;
        if (!ParseInt(dim, &v)) {
            return false;
        }
        spec->dims.push_back(v);
    }
    if (spec->dims.empty() || spec->dims.size() > kort::Shape::kMaxDimNum) {
        return false;
    }
    int32_t value = 0;
    if (parts.size() > 1) {
        if (!ParseNamed(parts[1], formats, &value)) {
            return false;
        }
        spec->format = static_cast<ko::Format>(value);
    }
    if (parts.size() > 2) {
        if (!ParseNamed(parts[2], types, &value)) {
            return false;
        }
        spec->dataType = static_cast<ko::DataType>(value);
    }
    return true;
}

}  // namespace

std::string Usage(const char* program)
{
    return std::string("usage: ") + program +
           " --plugin PATH --op TYPE [options]\n"
           "  --input DIMS[:FORMAT[:DTYPE]]   an op input, e.g. 1x224x224x3:NHWC:uint8 (repeatable)\n"
           "  --output DIMS[:FORMAT[:DTYPE]]  an op output (repeatable); with neither, one of each\n"
           "                                  1x224x224x3:NHWC:uint8; FORMAT NCHW, NHWC, ND, YUV420SP,\n"
           "                                  YVU420SP or a format word\n"
           "  --attr KIND:VALUE               an attribute in op order: int:3, float:0.5, bool:1, str:HWC,\n"
           "                                  ints:1,2,3, pairs:1,2;3,4, none: (repeatable)\n"
           "  --no-stream                     give the node no stream\n"
           "  --runs N                        task requests to run (default 1)\n"
           "  --with-test-kernels             register the test-only op type VixoTestScripted\n"
           "  --test-workspace BYTES          workspace that VixoTestScripted asks for\n"
           "  --test-tasks N                  task descriptors that VixoTestScripted writes\n"
           "  --debug                         show debug and info records too\n";
}

bool ParseOptions(int argc, char** argv, HostOptions* options, std::string* error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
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
        if (arg == "--plugin" || arg == "--op") {
            if (!next(&value)) {
                return false;
            }
            (arg == "--plugin" ? options->plugin : options->opType) = value;
        } else if (arg == "--input" || arg == "--output") {
            vixo_test::TensorSpec spec;
            if (!next(&value) || !ParseTensor(value, &spec)) {
                *error = "bad tensor for " + arg + ": " + value;
                return false;
            }
            (arg == "--input" ? options->inputs : options->outputs).push_back(spec);
        } else if (arg == "--attr") {
            size_t colon = std::string::npos;
            if (!next(&value) || (colon = value.find(':')) == std::string::npos) {
                *error = "bad attribute: " + value;
                return false;
            }
            options->attrs.push_back(AttrOption{value.substr(0, colon), value.substr(colon + 1)});
        } else if (arg == "--runs" || arg == "--test-workspace" || arg == "--test-tasks") {
            if (!next(&value) || !ParseInt(value, &number) || number < 0) {
                *error = "bad number for " + arg + ": " + value;
                return false;
            }
            if (arg == "--runs") {
                options->runs = static_cast<unsigned>(number);
            } else if (arg == "--test-workspace") {
                options->testWorkspace = static_cast<uint64_t>(number);
            } else {
                options->testTasks = static_cast<uint32_t>(number);
            }
        } else if (arg == "--no-stream") {
            options->stream = false;
        } else if (arg == "--with-test-kernels") {
            options->testKernels = true;
        } else if (arg == "--debug") {
            options->debug = true;
        } else {
            *error = "unknown option " + arg;
            return false;
        }
    }
    if (options->plugin.empty() || options->opType.empty()) {
        *error = "--plugin and --op are required";
        return false;
    }
    if (options->inputs.empty() && options->outputs.empty()) {
        options->inputs.push_back(vixo_test::TensorSpec{{1, 224, 224, 3}});
        options->outputs.push_back(vixo_test::TensorSpec{{1, 224, 224, 3}});
    }
    return true;
}

bool BuildNode(const HostOptions& options, std::unique_ptr<vixo_test::Node>* node, std::string* error)
{
    vixo_test::NodeBuilder builder(options.opType);
    for (const auto& spec : options.inputs) {
        builder.Input(spec);
    }
    for (const auto& spec : options.outputs) {
        builder.Output(spec);
    }
    for (const auto& attr : options.attrs) {
        int64_t number = 0;
        std::vector<int64_t> list;
        if (attr.kind == "int" && ParseInt(attr.value, &number)) {
            builder.IntAttr(number);
        } else if (attr.kind == "float" && !attr.value.empty()) {
            char* end = nullptr;
            float f = std::strtof(attr.value.c_str(), &end);
            if (*end != '\0') {
                *error = "bad float attribute: " + attr.value;
                return false;
            }
            builder.FloatAttr(f);
        } else if (attr.kind == "bool" && (attr.value == "0" || attr.value == "1" || attr.value == "true" ||
                                           attr.value == "false")) {
            builder.BoolAttr(attr.value == "1" || attr.value == "true");
        } else if (attr.kind == "str") {
            builder.StringAttr(attr.value);
        } else if (attr.kind == "ints" && ParseIntList(attr.value, &list)) {
            builder.ListIntAttr(list);
        } else if (attr.kind == "pairs") {
            std::vector<std::vector<int64_t>> rows;
            for (const auto& row : Split(attr.value, ';')) {
                rows.emplace_back();
                if (!ParseIntList(row, &rows.back())) {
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
    }
    if (!options.stream) {
        builder.NoStream();
    }
    *node = builder.Build();
    return true;
}

}  // namespace vixo_example
