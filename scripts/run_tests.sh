#!/usr/bin/env bash
# The whole test suite: native, under ASan+UBSan, the thread tests under TSan, the fuzzers for a
# bounded number of inputs, and an AArch64 cross build with its tests under user-mode emulation.
# Each run prints ctest's summary; a failing run does not stop the others, and the last line adds
# them all up.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="$(nproc)"

bash scripts/install_deps.sh

passed=0
failed=0
status=0

# run_ctest NAME [ctest options...]: runs one build's tests and adds its counts to the totals.
run_ctest() {
  local name="$1"
  shift
  echo "=== ctest: $name ==="
  local log="build/$name/ctest-summary.log"
  local rc=0
  ctest --test-dir "build/$name" --output-on-failure --timeout 300 -j "$jobs" "$@" | tee "$log" || rc=$?
  local line
  line="$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)"
  if [ -n "$line" ]; then
    local total bad
    total="$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")"
    bad="$(sed -E 's/.*, ([0-9]+) tests failed.*/\1/' <<<"$line")"
    passed=$((passed + total - bad))
    failed=$((failed + bad))
  fi
  if [ "$rc" -ne 0 ]; then
    status=1
  fi
}

# build_and_test NAME "ctest options" [cmake options...]: a build that fails to compile counts as failed.
build_and_test() {
  local name="$1" ctest_opts="$2"
  shift 2
  if bash scripts/build.sh "$name" "$@"; then
    # shellcheck disable=SC2086
    run_ctest "$name" $ctest_opts
  else
    echo "=== build $name failed ==="
    status=1
    failed=$((failed + 1))
  fi
}

build_and_test native ""

# Tests that only an unprivileged user can run (root may write anywhere): where this script runs as
# root, they run once more as "nobody", from a copy of the binary and libraries when the build tree
# is not open to that user.
run_unprivileged() {
  local bin filter="$2"
  bin="$(realpath "$1")"
  echo "=== unprivileged: $filter ==="
  if [ "$(id -u)" -ne 0 ]; then
    echo "not root: the suite above ran it"
    return
  fi
  local as_nobody=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  local dir lib_dir
  dir="$(dirname "$bin")"
  lib_dir="$dir/../lib"
  local run_dir=""
  if ! "${as_nobody[@]}" test -x "$bin" -a -r "$lib_dir"; then
    run_dir="$(mktemp -d)"
    chmod 755 "$run_dir"
    cp "$bin" "$run_dir/"
    cp -P "$lib_dir"/*.so* "$run_dir/"
    chmod -R a+rX "$run_dir"
    bin="$run_dir/$(basename "$bin")"
    lib_dir="$run_dir"
  fi
  local out rc=0
  out="$(cd /tmp && env TMPDIR=/tmp LD_LIBRARY_PATH="$lib_dir" "${as_nobody[@]}" "$bin" --gtest_filter="$filter" 2>&1)" || rc=$?
  echo "$out" | tail -n 3
  if [ -n "$run_dir" ]; then
    rm -rf "$run_dir"
  fi
  if [ "$rc" -eq 0 ] && grep -q '^\[  PASSED  \] 1 test\.' <<<"$out"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    status=1
  fi
}
if [ -x build/native/bin/vtrace_util_tests ]; then
  run_unprivileged build/native/bin/vtrace_util_tests TraceRecorderTest.ReadOnlyWorkPathFallsBackToTheDefault
fi
# Where no read-only file system can be mounted, a root without write permission stands in.
if [ -x build/native/bin/vtrace_tracer_tests ]; then
  run_unprivileged build/native/bin/vtrace_tracer_tests TracerSaveFailureTest.SaveUnderAReadOnlyRootFailsForEachObject
fi

san="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
build_and_test asan "" -DVIXO_BUILD_BENCH=OFF \
  "-DCMAKE_C_FLAGS=$san" "-DCMAKE_CXX_FLAGS=$san" "-DCMAKE_EXE_LINKER_FLAGS=$san" "-DCMAKE_SHARED_LINKER_FLAGS=$san"

tsan="-fsanitize=thread"
TSAN_OPTIONS=halt_on_error=1 \
build_and_test tsan "-L tsan" -DVIXO_BUILD_BENCH=OFF \
  "-DCMAKE_C_FLAGS=$tsan" "-DCMAKE_CXX_FLAGS=$tsan" "-DCMAKE_EXE_LINKER_FLAGS=$tsan" "-DCMAKE_SHARED_LINKER_FLAGS=$tsan"

fuzz="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
VIXO_BUILD_TARGET=fuzz_all \
build_and_test fuzz "-L fuzz" -DVIXO_BUILD_FUZZ=ON -DVIXO_BUILD_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  "-DCMAKE_C_FLAGS=$fuzz" "-DCMAKE_CXX_FLAGS=$fuzz" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address,undefined"

# The target is AArch64 Linux: the cross build's tests run under qemu-aarch64 (see the toolchain
# file). Tests labelled no_emulation cannot run there; they are named, never dropped silently.
build_and_test aarch64 "-LE no_emulation" "-DCMAKE_TOOLCHAIN_FILE=$root/cmake/toolchain-aarch64.cmake"
skipped="$(ctest --test-dir build/aarch64 -N -L no_emulation 2>/dev/null | sed -nE 's/^ *Test +#[0-9]+: //p' || true)"
if [ -n "$skipped" ]; then
  echo "=== aarch64: not run under emulation (label no_emulation) ==="
  echo "$skipped"
fi

echo "total: $passed passed, $failed failed"
exit "$status"
