#ifndef VIXO_EXAMPLES_HOST_OPTIONS_H
#define VIXO_EXAMPLES_HOST_OPTIONS_H

// Command line of the example host.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "node_builder.h"

namespace vixo_example {

struct AttrOption {
    std::string kind;  // int, float, bool, str, ints, floats, pairs, none
    std::string value;
};

// An op input; one given values on the command line holds them as host data, in the tensor's
// element type, which configuration inputs need (the kernels read them on the host).
struct InputOption {
    vixo_test::TensorSpec tensorSpec;
    std::vector<uint8_t> hostData;  // empty: zeros of the tensor's size
};

// The node and the host data its configuration inputs point at, kept as long as the node.
struct HostNode {
    std::vector<std::vector<uint8_t>> hostData;
    std::unique_ptr<vixo_test::Node> node;
};

struct HostOptions {
    std::string plugin;
    std::string opType;
    std::vector<InputOption> inputs;
    std::vector<vixo_test::TensorSpec> outputs;
    std::vector<AttrOption> attrs;
    bool stream = true;
    uint32_t runs = 1;
    bool scriptTestKernel = false;  // --test-workspace or --test-tasks given: the plug-in must be the test one
    uint64_t testWorkspace = 0;
    uint32_t testTasks = 1;
    bool debug = false;
    int32_t traceDevice = -1;  // --trace-device: a simulated device whose trace events are collected
    bool help = false;         // --help or -h: the usage is asked for, nothing runs
};

// False with a message for a malformed command line. --help or -h ends the parse there with `help`
// set: neither --plugin nor --op is needed, and what follows is not read.
bool ParseOptions(int argc, char** argv, HostOptions* options, std::string* error);
std::string Usage(const char* program);
// The node the options describe; false with a message for a malformed attribute.
bool BuildNode(const HostOptions& options, HostNode* host, std::string* error);

}  // namespace vixo_example

#endif
