// The prompt's line editor fed any bytes, as a terminal in raw mode gives
// them. The line is always well-formed UTF-8 without control bytes, and an
// answer ends the line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/console/line_editor.h"
#include "cli/core/utf8.h"
#include "fuzz/require.h"

namespace {

using fuzz::Require;

void check(const std::string& line) {
  Require(core::utf8::Valid(line));
  for (unsigned char c : line) Require(c >= 0x20 && c != 0x7f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  console::LineEditor editor;
  std::string echo;
  for (size_t i = 0; i < size; ++i) {
    const auto event = editor.Feed(data[i], echo);
    check(editor.Line());
    if (event == console::LineEditor::Event::kLine) editor.Reset();
    if (echo.size() > (1u << 20)) echo.clear();
  }
  return 0;
}
