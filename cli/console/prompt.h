// The yes/no confirmation prompt on standard input and standard error.
// The question is shown literally as "QUESTION [yN]: " and asked again
// after "invalid input (not y, n, yes, or no)" until the answer is y, Y,
// yes, n, N, no or empty (the default). On a terminal the answer is typed
// with line editing in raw mode, the terminal restored on every way out;
// Ctrl-C restores it and gives kInterrupt, for the caller to end the run
// (status 130). Otherwise the answer is read byte by byte up to a line feed
// and echoed.
#pragma once

#include <string_view>

#include "cli/console/terminal.h"
#include "cli/core/result.h"

namespace console {

// What the user chose at the question.
enum class Choice { kProceed, kDecline, kInterrupt };

// What a typed line means.
enum class Reply { kYes, kNo, kDefault, kInvalid };
Reply ClassifyReply(std::string_view line);

// Where the prompt reads and writes; the drivers use the defaults.
struct PromptStreams {
  int in = kStdin;
  int err = kStderr;
};

// Asks the question. Fails at the end of input before an answer (also
// Ctrl-D on an empty line at a terminal), on a read error, and when the
// terminal cannot be prepared (standard error's width unreadable, or its
// settings cannot be read or changed).
core::Result<Choice> Ask(std::string_view question, bool default_yes = false,
                         PromptStreams streams = {});

}  // namespace console
