# c-ares for Linux name lookups, static in every build: Debian trixie's
# current 1.34 line, made by scripts/cares-build.sh into build-cares/ at each
# configure (fetched once per version and target, then only checked).
# KOVO_CARES_ROOT names another prefix holding include/ares.h and
# lib/libcares.a of a c-ares 1.34.
set(KOVO_CARES_ROOT "" CACHE PATH "Prefix of the static c-ares to link (default: made by scripts/cares-build.sh)")
set(kovo_cares_prefix "${KOVO_CARES_ROOT}")
if(NOT kovo_cares_prefix)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
    OUTPUT_VARIABLE kovo_cares_host OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env CARES_HOST=${kovo_cares_host}
      bash ${CMAKE_SOURCE_DIR}/scripts/cares-build.sh
    OUTPUT_VARIABLE kovo_cares_out RESULT_VARIABLE kovo_cares_status)
  if(NOT kovo_cares_status EQUAL 0)
    message(FATAL_ERROR "scripts/cares-build.sh failed; set KOVO_CARES_ROOT to a prefix with a static c-ares 1.34")
  endif()
  string(STRIP "${kovo_cares_out}" kovo_cares_out)
  string(REGEX REPLACE ".*\n" "" kovo_cares_prefix "${kovo_cares_out}")
endif()
set(CARES_INCLUDE_DIR ${kovo_cares_prefix}/include)
set(CARES_LIBRARY ${kovo_cares_prefix}/lib/libcares.a)
if(CMAKE_LIBRARY_ARCHITECTURE AND EXISTS ${kovo_cares_prefix}/lib/${CMAKE_LIBRARY_ARCHITECTURE}/libcares.a)
  # A sysroot's own multiarch folder (the release builds).
  set(CARES_LIBRARY ${kovo_cares_prefix}/lib/${CMAKE_LIBRARY_ARCHITECTURE}/libcares.a)
endif()
if(NOT EXISTS ${CARES_INCLUDE_DIR}/ares.h OR NOT EXISTS ${CARES_LIBRARY})
  message(FATAL_ERROR "no include/ares.h and lib/libcares.a in ${kovo_cares_prefix}")
endif()
file(STRINGS ${CARES_INCLUDE_DIR}/ares_version.h kovo_cares_version REGEX "#define ARES_VERSION_STR")
string(REGEX REPLACE ".*\"(.*)\".*" "\\1" kovo_cares_version "${kovo_cares_version}")
message(STATUS "c-ares ${kovo_cares_version}: ${kovo_cares_prefix}")
