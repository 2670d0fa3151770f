# Cross-build for Linux on 64-bit ARM with Debian's g++-aarch64-linux-gnu
# (scripts/arm64-build.sh): glibc and libstdc++ from /usr/aarch64-linux-gnu,
# OpenSSL and zlib from the arm64 packages unpacked into the sysroot, c-ares
# from KOVO_CARES_ROOT (scripts/cares-build.sh for aarch64),
# Boost and RapidJSON headers linked there; the program alone, fully static.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(KOVO_ARM64_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../build-arm64/sysroot
  CACHE PATH "Folder holding the unpacked arm64 packages")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KOVO_ARM64_SYSROOT)

# Nothing of the build machine's own headers or libraries.
set(CMAKE_FIND_ROOT_PATH ${KOVO_ARM64_SYSROOT} /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# OpenSSL's configuration.h sits in the multiarch folder.
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${KOVO_ARM64_SYSROOT}/usr/include/aarch64-linux-gnu)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${KOVO_ARM64_SYSROOT}/usr/include/aarch64-linux-gnu)

set(KOVO_STATIC ON CACHE BOOL "" FORCE)
# The program only: no test binaries or Go peers for the target.
set(KOVO_TESTS OFF CACHE BOOL "" FORCE)
set(KOVO_GO_TESTS OFF CACHE BOOL "" FORCE)
