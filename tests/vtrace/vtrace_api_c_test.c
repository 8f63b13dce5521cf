/* The public header compiled as C11: every public function called once through the loaded
 * library, on the host side. */
#include "utrace/vtrace_api.h"

#include <stdio.h>
#include <string.h>

/* Leaves the calling function with 1 on the first false condition, without releasing any handle,
   so it fits only functions that return an integer. */
#define CHECK(cond)                                     \
    do {                                                \
        if (!(cond)) {                                  \
            fprintf(stderr, "check failed: %s\n", #cond); \
            return 1;                                   \
        }                                               \
    } while (0)

int main(void)
{
    TraceStructEntry entry;
    memset(&entry, 0, sizeof(entry));
    entry.list = VtraceStructEntryListInit();
    CHECK(entry.list != NULL);
    VtraceStructEntryName(&entry, "c_layout");
    VtraceStructItemSet(&entry, "value", 0, 0, 4, 4);

    /* The attribute carries only the address of the entry, which is not exited until both traces
       are destroyed below. */
    TraceAttr attr = {true, 16, 64, &entry};
    TraHandle bin = VtraceCreateWithAttr(TRACER_TYPE_SCHEDULE, "c_bin", &attr);
    TraHandle text = VtraceCreate(TRACER_TYPE_SCHEDULE, "c_text");
    CHECK(bin > 0 && text > 0);
    CHECK(VtraceGetHandle(TRACER_TYPE_SCHEDULE, "c_text") == text);
    uint32_t value = 7;
    /* Five bytes cover the letters without the terminator, so the length alone bounds the message. */
    CHECK(VtraceSubmit(text, "hello", 5) == 0);
    CHECK(VtraceSubmit(bin, &value, sizeof(value)) == 0);

    TraEventHandle event = VtraceEventCreate("c_event");
    CHECK(event > 0);
    CHECK(VtraceEventGetHandle("c_event") == event);
    TraceEventAttr eventAttr = {1, 0};
    CHECK(VtraceEventSetAttr(event, &eventAttr) == 0);
    CHECK(VtraceEventBindTrace(event, text) == 0);
    CHECK(VtraceEventReport(event) == 0);
    CHECK(VtraceSave(TRACER_TYPE_SCHEDULE, true) == 0);
    VtraceEventDestroy(event);
    /* The name was found before the destroy, so -1 here shows that destroying an event also takes
       its name out of lookup. */
    CHECK(VtraceEventGetHandle("c_event") == -1);

    CHECK(VtraceReportStart(1024) != 0);
    VtraceReportStop(1024);

    VtraceDestroy(bin);
    VtraceDestroy(text);
    /* The destroyed handle is used on purpose: a stale handle must be answered with -1. */
    CHECK(VtraceSubmit(text, "late", 4) == -1);
    VtraceStructEntryExit(&entry);
    CHECK(entry.list == NULL);
    return 0;
}
