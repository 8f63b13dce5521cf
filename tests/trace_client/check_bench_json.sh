#!/bin/sh
# check_bench_json.sh BENCH [EMULATOR...]: the trace client benchmark, asked for JSON, writes JSON
# alone on standard output (its notes go to standard error); one short run of the bare-files case.
bench="$1"
shift
out="${TMPDIR:-/tmp}/check_bench_json.$$"
trap 'rm -f "$out"' EXIT
"$@" "$bench" --benchmark_format=json --benchmark_filter=BM_DeviceEventsBareFiles --benchmark_min_time=0.01 \
  >"$out" || { echo "benchmark failed: exit status $?"; exit 1; }
first="$(head -c 1 "$out")"
last="$(tr -d ' \n\t\r' <"$out" | tail -c 1)"
if [ "$first" != "{" ] || [ "$last" != "}" ] || ! grep -q '"benchmarks"' "$out"; then
  echo "standard output is not one JSON object:"
  head -n 5 "$out"
  exit 1
fi
if command -v python3 >/dev/null 2>&1 && ! python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$out"; then
  echo "standard output does not parse as JSON"
  exit 1
fi
echo "JSON alone on standard output"
