# Cross build for 64-bit ARM Linux with Debian's cross compiler (g++-aarch64-linux-gnu), the
# target's libraries from Debian's arm64 packages (multiarch), and its programs and tests run under
# qemu-user. Used by `make arm64`.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Libraries and their CMake packages from /usr/lib/aarch64-linux-gnu, headers from /usr/include.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
# Linked statically: under Debian 12's qemu-user a dynamically linked program hangs as it starts
# its first thread, and the renderer and the light-map bake start threads.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(QUARNEL_STATIC_LINK ON)
