#ifndef VIXO_TESTS_COLOUR_COLOUR_TEST_HELPERS_H
#define VIXO_TESTS_COLOUR_COLOUR_TEST_HELPERS_H

// Shared by the colour tests: static op descriptions as an outside caller holding a compiled graph
// makes them, fake device addresses, and reads of what the media-library stand-in recorded.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ko/op_desc.h"
#include "mpi_standin/mpi_control.h"
#include "qvl_vixo_mpi/imc_types.h"

namespace vixo_test {

// A fake device address: never dereferenced, only passed on and compared.
inline void* Addr(uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}

// A picture's fields in record order: address, size, width, height, width stride, height stride, format.
inline std::vector<uint64_t> Fields(const zu_imc_pic_info& p)
{
    return {reinterpret_cast<uintptr_t>(p.picture_address), p.picture_buffer_size, p.picture_width,
            p.picture_height, p.picture_width_stride, p.picture_height_stride, p.picture_format};
}

inline std::vector<mpi_standin::Call> CallsOf(mpi_standin::CallKind kind)
{
    std::vector<mpi_standin::Call> found;
    for (const auto& call : mpi_standin::Calls()) {
        if (call.kind == kind) {
            found.push_back(call);
        }
    }
    return found;
}

inline ko::KoTensorDesc RgbTensor(int64_t height, int64_t width, ko::Format format = ko::FORMAT_NHWC)
{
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
