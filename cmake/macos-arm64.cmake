# Cross-build for macOS 11 and later on Apple silicon, with Zig.
set(KOVO_MACOS_ARCH aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/macos-zig.cmake)
