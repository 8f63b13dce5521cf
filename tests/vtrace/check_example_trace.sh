#!/bin/sh
# check_example_trace.sh HOST PLUGIN ROOT [EMULATOR...]: the example host, run through the emulator
# when one is given, traces its run and saves a text and a binary trace file below ROOT.
set -eu
host="$1"
plugin="$2"
root="$3"
shift 3
rm -rf "$root"
mkdir -p "$root"
VELMAR_WORK_PATH="$root" "$@" "$host" --plugin "$plugin" --op VixoTestScripted --test-workspace 1024 \
  --test-tasks 2 --runs 2
text="$(find "$root" -name schedule_tracer_example_host_steps.txt)"
bin="$(find "$root" -name schedule_tracer_example_host_requests.bin)"
[ -n "$text" ] && [ -n "$bin" ] || { echo "trace files missing below $root"; exit 1; }
grep -q "node VixoTestScripted" "$text" || { echo "no node line in $text"; exit 1; }
grep -q "task request 2: result 0" "$text" || { echo "no second task request in $text"; exit 1; }
# Header magic 0xD928 and version 1, little endian; 56 + 3 * 48 bytes, then four 12-byte records.
[ "$(od -An -tx1 -N8 "$bin" | tr -d ' \n')" = "28d9000001000000" ] || { echo "bad header in $bin"; exit 1; }
[ "$(wc -c <"$bin")" -eq $((56 + 3 * 48 + 4 * (16 + 12))) ] || { echo "bad size of $bin"; exit 1; }
