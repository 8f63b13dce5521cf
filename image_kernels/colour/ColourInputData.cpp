#include "colour/ColourInputData.h"

#include <cstring>
#include <string>

#include "framework/VixoLog.h"

namespace Vixo {

const kort::Tensor* FindConfigInput(const kort::VixoContext* ctx, size_t idx, const char* tensorName)
{
    const kort::ComputeNodeInfo* info = ctx == nullptr ? nullptr : ctx->GetComputeNodeInfo();
    const kort::Chain* slot = info == nullptr || idx >= info->GetInputsNum() ? nullptr : ctx->GetInput(idx);
    const kort::Tensor* tensor = slot == nullptr ? nullptr : slot->GetValue<const kort::Tensor>();
    if (tensor == nullptr) {
        VIXO_REPORT_NULL_ARG(tensorName);
    }
    return tensor;
}

const void* ResolveConfigData(const kort::Tensor& tensor)
{
    const kort::TensorData& record = tensor.GetTensorData();
    if (record.manager == nullptr || record.addr == nullptr) {
        return record.addr;
    }
    void* usable = nullptr;
    return record.manager(record.addr, 0, &usable) == 0 ? usable : nullptr;
}

uint32_t CheckConfigData(const void* data, const kort::Tensor& tensor, const char* dataName, size_t bytes)
{
    if (data == nullptr) {
        VIXO_REPORT_NULL_ARG(dataName);
        return 0xFFFFFFFFU;
    }
    const size_t held = tensor.GetTensorData().size;
    if (held < bytes) {
        VIXO_REPORT_INVALID_VALUE(dataName, std::to_string(held), "Input %s holds %zu bytes, %zu are needed.", dataName,
                                  held, bytes);
        return 0xFFFFFFFFU;
    }
    return 0;
}

uint32_t ReadConfigFloats(const kort::VixoContext* ctx, size_t idx, const char* tensorName, const char* dataName,
                          float* values, size_t count)
{
    const kort::Tensor* tensor = FindConfigInput(ctx, idx, tensorName);
    if (tensor == nullptr) {
        return 0xFFFFFFFFU;
    }
    const void* data = ResolveConfigData(*tensor);
    if (CheckConfigData(data, *tensor, dataName, count * sizeof(float)) != 0) {
        return 0xFFFFFFFFU;
    }
    std::memcpy(values, data, count * sizeof(float));
    return 0;
}

}  // namespace Vixo
