# Cross-build for 64-bit Windows with Debian's MinGW-w64 (posix threads):
# the program alone, linked statically so that it needs only the DLLs that
# come with Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# zlib from the unpacked package of release.lock (scripts/windows-build.sh),
# before anything installed beside the compiler.
set(KOVO_WINDOWS_SYSROOT "" CACHE PATH "Folder of the unpacked packages (kovo-release lock sysroot)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KOVO_WINDOWS_SYSROOT)
set(CMAKE_FIND_ROOT_PATH ${KOVO_WINDOWS_SYSROOT}/usr/x86_64-w64-mingw32 /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# zlib from libz-mingw-w64-dev as its archive, not its DLL.
set(ZLIB_USE_STATIC_LIBS ON)
# No link time stamp in the file, so that one commit gives the same bits.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
# KOVO_LINK_MAP: where the linker writes its map (the release lists from it
# the files the program was linked from).
if(KOVO_LINK_MAP)
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,-Map=${KOVO_LINK_MAP}")
endif()
# The program only: no test binaries or Go peers for the target.
set(KOVO_TESTS OFF CACHE BOOL "" FORCE)
set(KOVO_GO_TESTS OFF CACHE BOOL "" FORCE)
