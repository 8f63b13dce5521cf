#ifndef DEVCOMM_OXA_TYPES_H
#define DEVCOMM_OXA_TYPES_H

// Types that cross the device communication layer: transports, handles, components.

#include <stdint.h>

#define OXA_EXPORT __attribute__((visibility("default")))

// Transports; only COMM_HDC has an option.
typedef enum {
    COMM_HDC = 0,
    COMM_SSL = 1,
    COMM_LOCAL = 2,
    NR_COMM = 3,
} OptType;

// A driver server, client or session.
typedef uintptr_t OptHandle;
#define OXA_OPT_INVALID_HANDLE (~static_cast<OptHandle>(0))

// Host components that open long links.
typedef enum {
    COMPONENT_GETD_FILE = 6,
    COMPONENT_LOG_BACKHAUL = 7,
    COMPONENT_LOG_LEVEL = 8,
    COMPONENT_DUMP = 10,
    COMPONENT_TRACE = 11,
    COMPONENT_ZONREPORT = 12,
    NR_COMPONENTS = 13,
} ComponentType;

// The handle of a long link; the layer's own handles have comp NR_COMPONENTS, timeout 0, no client.
typedef struct {
    OptType type;
    OptHandle session;  // 0: none; OXA_OPT_INVALID_HANDLE: invalid
    ComponentType comp;
    uint32_t timeout;   // read wait in ms of the next receive; 0: the non-blocking poll
    void* client;
} CommHandle;
typedef CommHandle* OxaCommHandle;

// Read and write flags; a read flag of 2 or more is a timed wait of that many milliseconds.
#define COMM_OPT_BLOCK 0
#define COMM_OPT_NOBLOCK 1
#define COMM_OPT_TIMEOUT 2

#endif
