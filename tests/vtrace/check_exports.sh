#!/bin/sh
# check_exports.sh NM LIBRARY: the public functions are exported, the weak ones weak.
nm_tool="$1"
lib="$2"
symbols="$("$nm_tool" -D --defined-only "$lib")" || exit 1
status=0
check() {
  if ! printf '%s\n' "$symbols" | grep -Eq " $1 $2\$"; then
    echo "$2 is not exported as $1"
    status=1
  fi
}
for f in VtraceCreate VtraceCreateWithAttr VtraceGetHandle VtraceSubmit VtraceDestroy VtraceSave \
  VtraceReportStart VtraceReportStop; do
  check W "$f"
done
for f in VtraceStructEntryListInit VtraceStructEntryName VtraceStructItemSet VtraceStructEntryExit \
  VtraceEventCreate VtraceEventGetHandle VtraceEventDestroy VtraceEventBindTrace VtraceEventSetAttr \
  VtraceEventReport TracerScheduleSaveObject; do
  check T "$f"
done
if printf '%s\n' "$symbols" | grep -Eq " (TraceLoad|TraceUnload)$"; then
  echo "the load constructor is exported"
  status=1
fi
exit "$status"
