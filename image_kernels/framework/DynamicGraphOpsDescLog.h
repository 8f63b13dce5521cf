#ifndef VIXO_FRAMEWORK_DYNAMIC_GRAPH_OPS_DESC_LOG_H
#define VIXO_FRAMEWORK_DYNAMIC_GRAPH_OPS_DESC_LOG_H

// The descriptor's sources are split by job, but every record names the class's own file, so a
// record reads the same whichever part of the descriptor wrote it.

#include "framework/VixoLog.h"

#undef VIXO_SOURCE_NAME
#define VIXO_SOURCE_NAME "DynamicGraphOpsDesc"

#endif
