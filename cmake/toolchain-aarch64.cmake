# Cross build for AArch64 Linux with Debian's aarch64-linux-gnu compilers. The target's libraries
# come from Debian's arm64 packages (multiarch, under /usr/lib/aarch64-linux-gnu); test binaries run
# under user-mode emulation, so ctest and test discovery run them unchanged.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Programs run on the build machine; libraries, headers and CMake packages are the target's. CMake
# searches <prefix>/lib/aarch64-linux-gnu for them, never the build machine's x86_64 folders.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# pkg-config reads only the target's .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The emulator's library prefix holds the cross C library and its dynamic loader, and the loader
# takes the C and C++ run-time libraries from there too, the ones the binaries were linked against
# (the host's ld.so.cache also lists the arm64 packages' C library, a different build that must not
# be mixed with this loader). The arm64 packages' own libraries are found at their own paths.
# A test that runs a test binary again in a child process (a fresh process for fatal signals, say)
# cannot exec an AArch64 binary directly here: it execs VIXO_TEST_EMULATOR with the binary's path,
# and the child emulator takes the same library prefix and path from the inherited environment.
find_program(VIXO_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR
  "${VIXO_QEMU_AARCH64};-L;/usr/aarch64-linux-gnu"
  "-E;LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib"
  "-E;QEMU_LD_PREFIX=/usr/aarch64-linux-gnu"
  "-E;VIXO_TEST_EMULATOR=${VIXO_QEMU_AARCH64}")
