# Shared part of the macOS cross-builds with Zig (scripts/macos-build.sh):
# no Apple SDK, Zig's own macOS headers, libSystem stubs and libc++; static
# zlib and OpenSSL built for the target under build-macos/deps/. The file that
# includes this one sets KOVO_MACOS_ARCH (x86_64 or aarch64).
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR ${KOVO_MACOS_ARCH})
set(_kovo_macos ${CMAKE_CURRENT_LIST_DIR}/../build-macos)
set(CMAKE_C_COMPILER ${_kovo_macos}/bin/${KOVO_MACOS_ARCH}-cc)
set(CMAKE_CXX_COMPILER ${_kovo_macos}/bin/${KOVO_MACOS_ARCH}-c++)
set(CMAKE_AR llvm-ar-16)
set(CMAKE_RANLIB llvm-ranlib-16)
# The target triple names the architecture and the oldest macOS; no SDK.
set(CMAKE_OSX_SYSROOT "" CACHE STRING "" FORCE)
set(CMAKE_OSX_ARCHITECTURES "" CACHE STRING "" FORCE)
set(CMAKE_OSX_DEPLOYMENT_TARGET "" CACHE STRING "" FORCE)
set(CMAKE_FIND_ROOT_PATH ${_kovo_macos}/deps/${KOVO_MACOS_ARCH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(OPENSSL_USE_STATIC_LIBS TRUE)
set(ZLIB_USE_STATIC_LIBS ON)
# The program only: no test binaries or Go peers for the target.
set(KOVO_TESTS OFF CACHE BOOL "" FORCE)
set(KOVO_GO_TESTS OFF CACHE BOOL "" FORCE)
# The linker strips: the debugging entries of the symbol table name each
# object file by its path, and the UUID the linker writes is a hash of the
# whole file, so an unstripped link in another folder gets another UUID.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-s")
