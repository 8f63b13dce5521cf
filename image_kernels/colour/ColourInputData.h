#ifndef VIXO_COLOUR_COLOUR_INPUT_DATA_H
#define VIXO_COLOUR_COLOUR_INPUT_DATA_H

// Host data of a kernel input that carries configuration values (a delta, a factor, three means).
// An input is present only when it is one of the op's own inputs, so an output tensor or a
// tensor-data record in a later slot is never taken for it; its data must cover the bytes read.
// The refusals are macros that return 0xFFFFFFFF from the calling reader, so that their records
// name the kernel's own file, function and line.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/TensorDataAddress.h"
#include "framework/VixoLog.h"
#include "framework/VixoSqeInfo.h"
#include "kort/kernel_context.h"

namespace Vixo {

// The tensor of kernel input `idx`, or null. Makes no report.
const kort::Tensor* FindConfigInput(const kort::VixoContext* ctx, size_t idx);

// The usable host address of the tensor's data, null when there is none. Makes no report.
inline const void* ConfigData(const kort::Tensor& tensor)
{
    return TensorDataAddress(tensor.GetTensorData());
}

}  // namespace Vixo

// A missing input: null-argument report naming the tensor.
#define VIXO_REQUIRE_CONFIG_INPUT(tensor, tensorName) \
    do {                                              \
        if ((tensor) == nullptr) {                    \
            VIXO_REPORT_NULL_ARG(tensorName);         \
            return ::Vixo::VIXO_FAILED;               \
        }                                             \
    } while (0)

// No data: null-argument report naming the data. Fewer than `bytes` held: invalid-value report.
#define VIXO_REQUIRE_CONFIG_DATA(data, tensor, dataName, bytes)                                                   \
    do {                                                                                                          \
        if ((data) == nullptr) {                                                                                  \
            VIXO_REPORT_NULL_ARG(dataName);                                                                       \
            return ::Vixo::VIXO_FAILED;                                                                           \
        }                                                                                                         \
        const size_t vixoHeld = (tensor).GetTensorData().size;                                                    \
        const size_t vixoNeeded = (bytes);                                                                        \
        if (vixoHeld < vixoNeeded) {                                                                              \
            VIXO_REPORT_INVALID_VALUE(dataName, std::to_string(vixoHeld), "Input %s holds %zu bytes, %zu are needed.", \
                                      dataName, vixoHeld, vixoNeeded);                                            \
            return ::Vixo::VIXO_FAILED;                                                                           \
        }                                                                                                         \
    } while (0)

// Input lookup and checks in one: `count` float32 values of kernel input `idx` into `values`.
#define VIXO_READ_CONFIG_FLOATS(ctx, idx, tensorName, dataName, values, count)           \
    do {                                                                                 \
        const kort::Tensor* vixoTensor = ::Vixo::FindConfigInput((ctx), (idx));          \
        VIXO_REQUIRE_CONFIG_INPUT(vixoTensor, tensorName);                               \
        const void* vixoData = ::Vixo::ConfigData(*vixoTensor);                          \
        VIXO_REQUIRE_CONFIG_DATA(vixoData, *vixoTensor, dataName, (count) * sizeof(float)); \
        std::memcpy((values), vixoData, (count) * sizeof(float));                        \
    } while (0)

#endif
