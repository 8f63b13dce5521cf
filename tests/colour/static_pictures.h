/*
 * Makes tensor descriptions of three-channel pictures and gathers them, in argument order, into an
 * op description that tests can pass on without building a runtime node.
 */
#ifndef VIXO_TESTS_COLOUR_STATIC_PICTURES_H
#define VIXO_TESTS_COLOUR_STATIC_PICTURES_H

// Static op descriptions of colour nodes, as an outside caller holding a compiled graph makes them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ko/op_desc.h"

namespace vixo_test {

inline ko::KoTensorDesc RgbTensor(int64_t height, int64_t width, ko::Format format = ko::FORMAT_NHWC)
{
    // RgbTensor(480, 640) gives {1, 480, 640, 3} and the NCHW form {1, 3, 480, 640}. Any other
    // format also takes the channels-last order.
    std::vector<int64_t> dims = format == ko::FORMAT_NCHW ? std::vector<int64_t>{1, 3, height, width}
                                                          : std::vector<int64_t>{1, height, width, 3};
    return ko::KoTensorDesc(ko::KoShape(dims), format, ko::DT_UINT8);
}

inline std::shared_ptr<ko::OpDesc> StaticOp(const std::string& type, const std::vector<ko::KoTensorDesc>& inputs,
                                            const std::vector<ko::KoTensorDesc>& outputs)
{
    auto op = std::make_shared<ko::OpDesc>(type + "_node", type);
    for (const auto& t : inputs) {
        op->AddInputDesc(t);
    }
    for (const auto& t : outputs) {
        op->AddOutputDesc(t);
    }
    return op;
}

}  // namespace vixo_test

#endif
