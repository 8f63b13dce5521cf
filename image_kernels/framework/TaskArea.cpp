/*
 * Lets a builder confirm that the task area is large enough before it writes descriptors.
 */
#include "framework/TaskArea.h"

#include <string>

#include "framework/VixoLog.h"

namespace Vixo {

bool TaskAreaHolds(const VixoSqeInfoInter& sqeInfo, uint32_t descriptors)
{
    // Widening before the multiplication keeps a large count from wrapping; two 64-byte
    // descriptors need 128 bytes.
    const uint64_t needed = static_cast<uint64_t>(descriptors) * VIXO_SQE_BYTES;
    if (sqeInfo.sqePtr == nullptr || sqeInfo.sqeSize < needed) {
        VIXO_REPORT_INVALID_VALUE("sqeSize", std::to_string(sqeInfo.sqeSize),
                                  "The task area of %u bytes can not hold %llu bytes of task descriptors.",
                                  sqeInfo.sqeSize, static_cast<unsigned long long>(needed));
        return false;
    }
    return true;
}

}  // namespace Vixo
