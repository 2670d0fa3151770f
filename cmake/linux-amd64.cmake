# The Linux amd64 release binary, against the sysroot of release.lock.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KOVO_LINUX_TRIPLET x86_64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-sysroot.cmake)
