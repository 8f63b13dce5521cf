#ifndef DEVCOMM_OXACORE_API_COMPONENTS_H
#define DEVCOMM_OXACORE_API_COMPONENTS_H

// The host components that open long links and the request class each one sends with.

#include "oxacore_api.h"

namespace Oxa {

struct OxaComponentMap {
    ComponentType type;
    cmd_class reqType;
    const char* name;
    const char* alias;
};

// The request class of the component's row, or NR_IDE_CMD_CLASS when it has none.
cmd_class GetReqTypeByComponentType(ComponentType comp);

}  // namespace Oxa

// A constant table: nothing to build at load and nothing to destroy at unload, so it still answers
// while the tracer unloads after other statics are gone.
extern const Oxa::OxaComponentMap g_componentsInfo[6];

#endif
