#ifndef VIXO_FRAMEWORK_VIXO_SQE_INFO_H
#define VIXO_FRAMEWORK_VIXO_SQE_INFO_H

#include <cstddef>
#include <cstdint>

// The request record: the node's task-descriptor area and argument buffer, and how many tasks the
// kernel wrote there.
struct VixoSqeInfo {
    void* sqePtr;
    uint32_t sqeSize;
    uint32_t sqeNum;
    void* argsPtr;
    uint32_t argsSize;
};
static_assert(offsetof(VixoSqeInfo, sqePtr) == 0, "task area first");
static_assert(offsetof(VixoSqeInfo, sqeSize) == 8, "area size at 8");
static_assert(offsetof(VixoSqeInfo, sqeNum) == 12, "task count at 12");
static_assert(offsetof(VixoSqeInfo, argsPtr) == 16, "argument buffer at 16");
static_assert(offsetof(VixoSqeInfo, argsSize) == 24, "argument size at 24");
static_assert(sizeof(VixoSqeInfo) == 32, "request record is 32 bytes");

namespace Vixo {

// Kernels receive the caller's very record under this name, so a raised task count reaches the caller.
using VixoSqeInfoInter = ::VixoSqeInfo;

constexpr uint32_t VIXO_MAX_SQE_NUM = 10;
constexpr uint32_t VIXO_SQE_BYTES = 64;
constexpr uint32_t VIXO_SQE_AREA_BYTES = VIXO_MAX_SQE_NUM * VIXO_SQE_BYTES;
constexpr uint32_t VIXO_ARGS_BYTES = 204800;
constexpr uint32_t VIXO_FAILED = 0xFFFFFFFFU;

}  // namespace Vixo

#endif
