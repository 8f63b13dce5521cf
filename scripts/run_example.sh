#!/usr/bin/env bash
# Installs the dependencies, builds, and runs the example host on a few nodes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install_deps.sh
bash scripts/build.sh native
host="build/native/bin/vixo_example_host"
plugin="build/native/lib/libvixo_rtkernel.so"
"$host" --plugin "$plugin" --op NoSuchOp || true
