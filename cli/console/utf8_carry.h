// Text written to a console in pieces: a UTF-8 sequence cut between two
// writes is held back until its end arrives, so that it is converted whole
// rather than as two bad bytes.
#pragma once

#include <string>
#include <string_view>

namespace console {

class Utf8Carry {
 public:
  // What was held back and the text, without a cut sequence at its end,
  // which is held back for the next call. Bad bytes pass on as they are.
  std::string Take(std::string_view text);

 private:
  std::string held_;
};

}  // namespace console
