// The trace file named by CF_TRACE. Starting a report (OpenReport) prepares it:
// the file is created empty when missing and kept open until the process
// ends; nothing is ever written to it.
#pragma once

#include <string>
#include <string_view>

#include "cli/core/result.h"

namespace console {

// True for the values that name no file: empty, "1", "t", "T", "TRUE",
// "true", "True", "0", "f", "F", "FALSE", "false", "False".
bool IsTraceSwitchWord(std::string_view value);

// Handles one CF_TRACE value: nothing for a switch word, otherwise
// OpenTraceFile on it, its descriptor kept for the life of the process.
core::Status PrepareTrace(std::string_view value);

// Platform part: creates the directory part of path with every missing
// parent (0777 before the file-creation mask) and opens path for reading and
// writing in append mode, creating it with permissions 0600. Gives the open
// descriptor, or the system's error text ("mkdir DIR: not a directory").
core::Result<int> OpenTraceFile(const std::string& path);

}  // namespace console
