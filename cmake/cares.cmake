# c-ares for Linux name lookups, static in every build: Debian trixie's
# current 1.34 line, made by scripts/cares-build.sh into build-cares/ (kept
# across builds, fetched once per version and target). KOVO_CARES_ROOT names
# another prefix holding include/ares.h and lib/libcares.a.
set(KOVO_CARES_ROOT "" CACHE PATH "Prefix of the static c-ares to link (default: made by scripts/cares-build.sh)")
if(NOT KOVO_CARES_ROOT)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
    OUTPUT_VARIABLE kovo_cares_host OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env CARES_HOST=${kovo_cares_host}
      bash ${CMAKE_SOURCE_DIR}/scripts/cares-build.sh
    OUTPUT_VARIABLE kovo_cares_out RESULT_VARIABLE kovo_cares_status)
  if(NOT kovo_cares_status EQUAL 0)
    message(FATAL_ERROR "scripts/cares-build.sh failed; set KOVO_CARES_ROOT to a prefix with a static c-ares 1.34")
  endif()
  string(STRIP "${kovo_cares_out}" kovo_cares_out)
  string(REGEX REPLACE ".*\n" "" kovo_cares_out "${kovo_cares_out}")
  set(KOVO_CARES_ROOT "${kovo_cares_out}" CACHE PATH "Prefix of the static c-ares to link (default: made by scripts/cares-build.sh)" FORCE)
endif()
find_path(CARES_INCLUDE_DIR ares.h PATHS ${KOVO_CARES_ROOT}/include NO_DEFAULT_PATH REQUIRED)
find_library(CARES_LIBRARY NAMES libcares.a PATHS ${KOVO_CARES_ROOT}/lib NO_DEFAULT_PATH REQUIRED)
file(STRINGS ${CARES_INCLUDE_DIR}/ares_version.h kovo_cares_version REGEX "#define ARES_VERSION_STR")
message(STATUS "c-ares: ${KOVO_CARES_ROOT} (${kovo_cares_version})")
