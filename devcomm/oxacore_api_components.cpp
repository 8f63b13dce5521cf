/*
 * Finds the request class for a component by comparing it with each row of a constant table; the
 * component values start at 6 and skip 9, so they cannot serve as row indexes.
 */
#include "oxacore_api_components.h"

const Oxa::OxaComponentMap g_componentsInfo[6] = {
    {COMPONENT_GETD_FILE, IDE_FILE_GETD_REQ, "file_getd", "TransferFile"},
    {COMPONENT_LOG_BACKHAUL, IDE_LOG_BACKHAUL_REQ, "log_backhaul", "BackhaulLog"},
    {COMPONENT_LOG_LEVEL, IDE_LOG_LEVEL_REQ, "log_level", "OperateLevel"},
    {COMPONENT_DUMP, IDE_DUMP_REQ, "dump", "DataDump"},
    {COMPONENT_TRACE, IDE_TRACE_REQ, "trace", "Trace"},
    {COMPONENT_ZONREPORT, IDE_ZONREPORT_REQ, "zonreport", "Zonreport"},
};

namespace Oxa {

cmd_class GetReqTypeByComponentType(ComponentType comp)
{
    for (const OxaComponentMap& row : g_componentsInfo) {
        if (row.type == comp) {
            return row.reqType;
        }
    }
    // NR_COMPONENTS, for example, matches no row and ends here.
    return NR_IDE_CMD_CLASS;
}

}  // namespace Oxa
