# Linux release builds (scripts/release.sh, scripts/arm64-build.sh) against a
# sysroot of Debian packages unpacked from release.lock (kovo-release lock sysroot):
# the C library, libstdc++ and libgcc, OpenSSL, zlib, zstd and c-ares, and
# every header, come from that sysroot, none from the build machine; the
# machine gives only the compiler and linker, whose versions the lock checks.
# The file that includes this one sets KOVO_LINUX_TRIPLET (x86_64-linux-gnu,
# aarch64-linux-gnu) and CMAKE_SYSTEM_PROCESSOR; KOVO_SYSROOT names the folder.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${KOVO_LINUX_TRIPLET}-gcc-12)
set(CMAKE_CXX_COMPILER ${KOVO_LINUX_TRIPLET}-g++-12)
set(CMAKE_LIBRARY_ARCHITECTURE ${KOVO_LINUX_TRIPLET})
set(KOVO_SYSROOT "" CACHE PATH "Folder of the unpacked packages (kovo-release lock sysroot)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KOVO_SYSROOT KOVO_LINUX_TRIPLET)
if(NOT EXISTS "${KOVO_SYSROOT}/usr/include/${KOVO_LINUX_TRIPLET}/c++/12")
  message(FATAL_ERROR "KOVO_SYSROOT=${KOVO_SYSROOT} holds no ${KOVO_LINUX_TRIPLET} sysroot")
endif()

set(_sr ${KOVO_SYSROOT})
set(_gcc ${_sr}/usr/lib/gcc/${KOVO_LINUX_TRIPLET}/12)
# The compiler's own headers (intrinsics, stddef.h) stay its own; all others
# from the sysroot, in the order g++ itself searches them.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
  OUTPUT_VARIABLE _compiler_include OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(_c_include "-isystem ${_compiler_include} -isystem ${_sr}/usr/include/${KOVO_LINUX_TRIPLET} -isystem ${_sr}/usr/include")
set(CMAKE_C_FLAGS_INIT "--sysroot=${_sr} -nostdinc ${_c_include}")
set(CMAKE_CXX_FLAGS_INIT "--sysroot=${_sr} -nostdinc -nostdinc++ -isystem ${_sr}/usr/include/c++/12 \
-isystem ${_sr}/usr/include/${KOVO_LINUX_TRIPLET}/c++/12 -isystem ${_sr}/usr/include/c++/12/backward ${_c_include}")
# Start files, libgcc and libstdc++ from the sysroot's GCC folder, the C
# library from its multiarch folder: both searched before the compiler's own.
# Static only: the sysroot holds no shared objects to link against.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static --sysroot=${_sr} -B${_gcc}/ -B${_sr}/usr/lib/${KOVO_LINUX_TRIPLET}/ \
-L${_gcc} -L${_sr}/usr/lib/${KOVO_LINUX_TRIPLET}")
# KOVO_LINK_MAP: where the linker writes its map (the release lists from it
# the files the program was linked from).
if(KOVO_LINK_MAP)
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,-Map=${KOVO_LINK_MAP}")
endif()
# What the sysroot's libcrypto links itself (its pkg-config Libs.private:
# zlib, zstd), after every other library.
file(STRINGS ${_sr}/usr/lib/${KOVO_LINUX_TRIPLET}/pkgconfig/libcrypto.pc _crypto_private REGEX "^Libs.private:")
string(REGEX REPLACE "^Libs.private: *" "" _crypto_private "${_crypto_private}")
set(CMAKE_CXX_STANDARD_LIBRARIES "${_crypto_private}")

set(CMAKE_FIND_ROOT_PATH ${_sr})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(KOVO_CARES_ROOT ${_sr}/usr CACHE PATH "" FORCE)
set(BOOST_BEAST_INCLUDE_DIR ${_sr}/usr/include CACHE PATH "" FORCE)
set(RAPIDJSON_INCLUDE_DIR ${_sr}/usr/include CACHE PATH "" FORCE)

set(KOVO_STATIC ON CACHE BOOL "" FORCE)
# The program only: no test binaries or Go peers for the target.
set(KOVO_TESTS OFF CACHE BOOL "" FORCE)
set(KOVO_GO_TESTS OFF CACHE BOOL "" FORCE)
