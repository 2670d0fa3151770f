# Cross-build for macOS 11 and later on Intel, with Zig.
set(KOVO_MACOS_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/macos-zig.cmake)
