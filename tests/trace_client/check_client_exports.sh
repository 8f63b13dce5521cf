#!/bin/sh
# check_client_exports.sh NM LIBRARY: the device trace client's receive and event-file calls are
# exported with the parameter types their callers link against.
nm_tool="$1"
lib="$2"
symbols="$("$nm_tool" -DC --defined-only "$lib")" || exit 1
status=0
for signature in 'VtraceClientRecv(void*, char**, unsigned int*, int)' \
  'VtraceClientWriteEventLog(char const*, unsigned int, int*, TraceDirInfo const**)'; do
  if ! printf '%s\n' "$symbols" | grep -Fq " T $signature"; then
    echo "not exported: $signature"
    status=1
  fi
done
exit "$status"
