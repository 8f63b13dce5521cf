#!/usr/bin/env bash
# The whole test suite: native, under ASan+UBSan, the thread tests under TSan, and the fuzzers for a
# bounded number of inputs. Each run prints ctest's summary.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="$(nproc)"

bash scripts/install_deps.sh

run_ctest() {
  local name="$1"
  shift
  echo "=== ctest: $name ==="
  ctest --test-dir "build/$name" --output-on-failure --timeout 300 -j "$jobs" "$@"
}

bash scripts/build.sh native
run_ctest native

san="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
bash scripts/build.sh asan -DVIXO_BUILD_BENCH=OFF \
  "-DCMAKE_C_FLAGS=$san" "-DCMAKE_CXX_FLAGS=$san" "-DCMAKE_EXE_LINKER_FLAGS=$san" "-DCMAKE_SHARED_LINKER_FLAGS=$san"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest asan

tsan="-fsanitize=thread"
bash scripts/build.sh tsan -DVIXO_BUILD_BENCH=OFF \
  "-DCMAKE_C_FLAGS=$tsan" "-DCMAKE_CXX_FLAGS=$tsan" "-DCMAKE_EXE_LINKER_FLAGS=$tsan" "-DCMAKE_SHARED_LINKER_FLAGS=$tsan"
TSAN_OPTIONS=halt_on_error=1 run_ctest tsan -L tsan

fuzz="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
VIXO_BUILD_TARGET=fuzz_all bash scripts/build.sh fuzz -DVIXO_BUILD_FUZZ=ON -DVIXO_BUILD_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  "-DCMAKE_C_FLAGS=$fuzz" "-DCMAKE_CXX_FLAGS=$fuzz" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address,undefined"
run_ctest fuzz -L fuzz
