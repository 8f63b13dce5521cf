#!/usr/bin/env bash
# Installs everything the build, the tests and the example host need on a fresh Debian 12 machine.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

NATIVE_PACKAGES=(
  cmake ninja-build g++ pkg-config
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libturbojpeg0-dev libjpeg62-turbo-dev
  libspdlog-dev
)

# The AArch64 build: Debian's cross compiler, user-mode emulation to run its tests, and the target's
# libraries from the arm64 packages (all Multi-Arch: same, so they sit beside their amd64 twins).
CROSS_PACKAGES=(
  g++-aarch64-linux-gnu qemu-user
  libgtest-dev:arm64 libgmock-dev:arm64 libbenchmark-dev:arm64
  libturbojpeg0-dev:arm64 libjpeg62-turbo-dev:arm64
  libspdlog-dev:arm64
)

# Nothing to do when every package is already there (dpkg-query fails on unknown packages).
all_installed() {
  dpkg --print-foreign-architectures | grep -qx arm64 || return 1
  local status
  status="$(dpkg-query -W -f='${db:Status-Abbrev}\n' "$@" 2>/dev/null)" || return 1
  ! grep -qv '^ii' <<<"$status"
}
if all_installed "${NATIVE_PACKAGES[@]}" "${CROSS_PACKAGES[@]}"; then
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $SUDO dpkg --add-architecture arm64
fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${NATIVE_PACKAGES[@]}" >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${CROSS_PACKAGES[@]}" >/dev/null
