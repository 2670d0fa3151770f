# Cross-build for Linux on 64-bit ARM with Debian's g++-aarch64-linux-gnu
# (scripts/arm64-build.sh): glibc and libstdc++ from /usr/aarch64-linux-gnu,
# OpenSSL, zlib and c-ares from the arm64 packages unpacked into the sysroot,
# Boost and RapidJSON headers linked there; the program alone, fully static.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(KOVO_ARM64_SYSROOT ${CMAKE_CURRENT_LIST_DIR}/../build-arm64/sysroot
  CACHE PATH "Folder holding the unpacked arm64 packages")
# Empty: c-ares from the sysroot (Debian's libc-ares-dev); else the prefix of
# a c-ares built for aarch64-linux-gnu (include/ares.h, lib/libcares.a).
set(KOVO_CARES_PREFIX "" CACHE PATH "c-ares built for aarch64-linux-gnu; empty for the sysroot's")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KOVO_ARM64_SYSROOT KOVO_CARES_PREFIX)

# Nothing of the build machine's own headers or libraries.
set(CMAKE_FIND_ROOT_PATH ${KOVO_ARM64_SYSROOT} /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# OpenSSL's configuration.h sits in the multiarch folder.
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${KOVO_ARM64_SYSROOT}/usr/include/aarch64-linux-gnu)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${KOVO_ARM64_SYSROOT}/usr/include/aarch64-linux-gnu)

# Set each time, so that switching the source does not keep the other's paths.
if(KOVO_CARES_PREFIX)
  set(CARES_INCLUDE_DIR ${KOVO_CARES_PREFIX}/include CACHE PATH "" FORCE)
  set(CARES_LIBRARY ${KOVO_CARES_PREFIX}/lib/libcares.a CACHE FILEPATH "" FORCE)
else()
  set(CARES_INCLUDE_DIR ${KOVO_ARM64_SYSROOT}/usr/include CACHE PATH "" FORCE)
  set(CARES_LIBRARY ${KOVO_ARM64_SYSROOT}/usr/lib/aarch64-linux-gnu/libcares.a CACHE FILEPATH "" FORCE)
endif()

set(KOVO_STATIC ON CACHE BOOL "" FORCE)
# The program only: no test binaries or Go peers for the target.
set(KOVO_TESTS OFF CACHE BOOL "" FORCE)
set(KOVO_GO_TESTS OFF CACHE BOOL "" FORCE)
