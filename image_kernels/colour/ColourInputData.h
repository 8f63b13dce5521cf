#ifndef VIXO_COLOUR_COLOUR_INPUT_DATA_H
#define VIXO_COLOUR_COLOUR_INPUT_DATA_H

// Host data of a kernel input that carries configuration values (a delta, a factor, three means).
// An input is present only when it is one of the op's own inputs, so an output tensor or a
// tensor-data record in a later slot is never taken for it; its data must cover the bytes read.

#include <cstddef>
#include <cstdint>

#include "kort/kernel_context.h"

namespace Vixo {

// The tensor of kernel input `idx`, or null after a null-argument report naming `tensorName`.
const kort::Tensor* FindConfigInput(const kort::VixoContext* ctx, size_t idx, const char* tensorName);

// The usable host address of the tensor's data, null when there is none (no address, or the
// address manager failed or answered none). Makes no report.
const void* ResolveConfigData(const kort::Tensor& tensor);

// 0 when `data` is present and the tensor holds at least `bytes`; otherwise a null-argument report
// naming `dataName`, or an invalid-value report for a short tensor, and 0xFFFFFFFF.
uint32_t CheckConfigData(const void* data, const kort::Tensor& tensor, const char* dataName, size_t bytes);

// Input lookup and check in one: `count` float32 values of kernel input `idx` into `values`.
uint32_t ReadConfigFloats(const kort::VixoContext* ctx, size_t idx, const char* tensorName, const char* dataName,
                          float* values, size_t count);

}  // namespace Vixo

#endif
