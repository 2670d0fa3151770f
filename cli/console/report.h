// The look shared by the reports on standard output: a heading line with
// highlighted values and an aligned table whose header row and first column
// are highlighted. Colour follows the switch decided at start (color.h),
// handed over in the report settings.
// Every line and every table reaches the output in one write; a failed write
// is left to the output's buffer, which keeps it (output.h), and the report
// goes on. Every value and cell is outside text:
// its control characters are shown as escapes (shown_text.h), line feeds
// included in headings; in a cell a line feed starts the cell's next line.
// Widths are measured on the text as shown.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// SGR sequences of the two highlights.
inline constexpr std::string_view kEntityStart = "\x1b[36;1m";
inline constexpr std::string_view kHeaderStart = "\x1b[38;1m";
inline constexpr std::string_view kHighlightEnd = "\x1b[0;22m";

// The table of one report: headers, rows in the order added, and a layout
// worked out when rendered (three spaces between columns, the last column
// never padded, no trailing blanks, multi-line cells split into lines).
class ReportTable {
 public:
  void AddRow(std::vector<std::string> cells);
  // Writes the header row and then every row; without rows, the header
  // row alone.
  void Render();

  // Fills cells with the cells of row `index`; the views must stay valid
  // until the next call.
  using RowSource = std::function<void(std::size_t index, std::vector<std::string_view>& cells)>;
  // Renders the header row and `count` rows taken from `row` instead of the
  // rows added, so that a long report keeps no copy of its rows: each row is
  // asked for twice, once to measure it and once to write it.
  void Render(std::size_t count, const RowSource& row);

 private:
  friend class ReportConsole;
  ReportTable(std::ostream& out, bool color, std::vector<std::string> headers);

  std::ostream* out_;
  bool color_;
  std::vector<std::string> headers_;
  std::vector<std::vector<std::string>> rows_;
};

// What the reports take from the process's settings, read once at start-up.
struct ReportSettings {
  bool color = false;
  // CF_TRACE's value when it is set.
  std::optional<std::string> trace;
};

// One report's console over the output stream the drivers pass.
class ReportConsole {
 public:
  ReportConsole(std::ostream& out, bool color) : out_(&out), color_(color) {}

  // Fills each "%s" of format with the next value, unchanged, and writes
  // the result and a line feed. Placeholders without a value stay as they
  // are; values without a placeholder are dropped.
  template <class... Values>
  void WriteLine(std::string_view format, const Values&... values) {
    const std::array<std::string_view, sizeof...(Values)> list = {std::string_view(values)...};
    WriteFilled(format, list.data(), list.size());
  }

  // The text in the entity highlight when colour is on, else unchanged.
  std::string Highlight(std::string_view text) const;

  ReportTable NewTable(std::vector<std::string> headers);

 private:
  void WriteFilled(std::string_view format, const std::string_view* values, std::size_t count);

  std::ostream* out_;
  bool color_;
};

// Starts a report: handles CF_TRACE first (trace.h), and when the trace
// file cannot be made writes "CF_TRACE ERROR CREATING LOG FILE
// {path}:\n{error}\n" and goes on; then gives the report's console.
ReportConsole OpenReport(std::ostream& out, const ReportSettings& settings);

}  // namespace console
