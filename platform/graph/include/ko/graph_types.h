#ifndef KO_GRAPH_TYPES_H
#define KO_GRAPH_TYPES_H

#include <cstdint>

namespace ko {

// Storage format word: primary format in the low 8 bits, sub-format in bits 8 to 23. Any 32-bit
// value may be stored; the names below are the primary formats the runtime itself knows.
enum Format : int32_t {
    FORMAT_NCHW = 0,
    FORMAT_NHWC = 1,
    FORMAT_ND = 2,
    FORMAT_YUV = 45,
    FORMAT_YUV_A = 46,
    FORMAT_RESERVED = 255,
};

enum DataType : int32_t {
    DT_FLOAT = 0,
    DT_FLOAT16 = 1,
    DT_INT8 = 2,
    DT_INT32 = 3,
    DT_UINT8 = 4,
    DT_INT16 = 6,
    DT_UINT16 = 7,
    DT_UINT32 = 8,
    DT_INT64 = 9,
    DT_UINT64 = 10,
    DT_DOUBLE = 11,
    DT_BF16 = 27,
    DT_UNDEFINED = 28,
};

// A node of the graph engine; the runtime hands it to outputs creators, which do not look inside.
class Node;

}  // namespace ko

#endif
