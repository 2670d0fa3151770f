# The Linux arm64 release binary (scripts/arm64-build.sh), cross-built with
# Debian's g++-aarch64-linux-gnu against the arm64 sysroot of release.lock.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KOVO_LINUX_TRIPLET aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-sysroot.cmake)
