/*
 * Sorts a CF_TRACE value into switch word or file name; a name goes to the platform's
 * OpenTraceFile, whose error is handed back with no descriptor kept.
 */
#include "cli/console/trace.h"

#include <array>
#include <vector>

namespace console {

namespace {

// Trace files opened by this process; they stay open until it ends.
std::vector<int>& OpenTraceDescriptors() {
  static std::vector<int> descriptors;
  return descriptors;
}

}  // namespace

bool IsTraceSwitchWord(std::string_view value) {
  static constexpr std::array<std::string_view, 13> kWords = {
      "", "1", "t", "T", "TRUE", "true", "True", "0", "f", "F", "FALSE", "false", "False"};
  for (std::string_view word : kWords) {
    // The match is exact, case included: "tRUE" is not in the list and so names a file.
    if (value == word) return true;
  }
  return false;
}

core::Status PrepareTrace(std::string_view value) {
  if (IsTraceSwitchWord(value)) return {};
  core::Result<int> fd = OpenTraceFile(std::string(value));
  if (!fd) return fd.error();
  OpenTraceDescriptors().push_back(*fd);
  return {};
}

}  // namespace console
