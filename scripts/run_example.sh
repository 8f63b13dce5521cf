#!/usr/bin/env bash
# Installs the dependencies, builds, and runs the example host on a few nodes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install_deps.sh
bash scripts/build.sh native
host="build/native/bin/vixo_example_host"
plugin="build/native/lib/libvixo_rtkernel.so"

echo "== an op type no kernel is registered for: refused on both roads"
"$host" --plugin "$plugin" --op NoSuchOp || true

echo "== the test-only op type: two 1 KiB workspace blocks, three descriptors launched one by one"
"$host" --plugin "$plugin" --with-test-kernels --op VixoTestScripted --test-workspace 1024 --test-tasks 3

echo "== the same node without a stream: the launch is refused"
"$host" --plugin "$plugin" --with-test-kernels --op VixoTestScripted --no-stream || true

echo "== YUVToRGB: a 640x480 semi-planar YUV picture into packed RGB, one descriptor launched"
"$host" --plugin "$plugin" --op YUVToRGB --input 1x480x640x1:YUV420SP:uint8 --output 1x480x640x3:NHWC:uint8

echo "== YUVToRGB with a five-dimensional input: the descriptor refuses it and the chain of reports ends the task"
"$host" --plugin "$plugin" --op YUVToRGB --input 1x1x480x640x1:YUV420SP:uint8 --output 1x480x640x3:NHWC:uint8 || true
