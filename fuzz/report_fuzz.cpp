// Reports built from outside text and numbers: the input's first byte
// switches colour, the next eight are a time in seconds, the rest is a
// table whose rows are separated by 0x1E and cells by 0x1F; the first row is
// the header. The table is rendered to a string stream and checked against
// the layout rules; the time is checked against the C library's calendar.
// Whatever the cells hold, no control character but line feed, tab and the
// highlights' own sequences reaches the output.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console/report.h"
#include "cli/console/report_time.h"
#include "fuzz/require.h"

namespace {

using fuzz::Require;

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  for (;;) {
    const size_t at = text.find(separator);
    parts.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines = Split(text, '\n');
  lines.pop_back();  // after the last line feed
  return lines;
}

std::string Trim(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

size_t Height(const std::vector<std::string>& row, size_t columns) {
  size_t height = 1;
  for (size_t j = 0; j < row.size() && j < columns; ++j) {
    height = std::max(height, Split(row[j], '\n').size());
  }
  return height;
}

// Printable ASCII and tabs only: one byte, one column.
bool Simple(const std::vector<std::vector<std::string>>& table) {
  for (const auto& row : table) {
    for (const auto& cell : row) {
      for (char c : cell) {
        if (c != '\t' && (c < 0x20 || c > 0x7e)) return false;
      }
    }
  }
  return true;
}

// The layout of a table of single-line ASCII cells without colour: columns
// as wide as their widest cell, three spaces between them, the last column
// of each row unpadded, no trailing blanks.
std::string SimpleLayout(const std::vector<std::vector<std::string>>& table) {
  const size_t columns = table[0].size();
  std::vector<size_t> widths(columns, 0);
  for (const auto& row : table) {
    for (size_t j = 0; j < row.size() && j < columns; ++j) {
      widths[j] = std::max(widths[j], Trim(row[j]).size());
    }
  }
  std::string out;
  for (const auto& row : table) {
    const size_t last = std::min(row.size(), columns) - 1;
    std::string line;
    for (size_t j = 0; j <= last; ++j) {
      const std::string cell = Trim(row[j]);
      line += cell;
      if (j < last) line += std::string(widths[j] - cell.size(), ' ') + "   ";
    }
    out += Trim(line) + "\n";
  }
  return out;
}

// Only line feeds, tabs and the highlights' own sequences: nothing from the
// cells can control a terminal.
void CheckNoControls(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0x1b) {
      bool own = false;
      for (const std::string_view seq :
           {console::kEntityStart, console::kHeaderStart, console::kHighlightEnd}) {
        if (text.substr(i, seq.size()) == seq) {
          i += seq.size();
          own = true;
          break;
        }
      }
      Require(own);
      continue;
    }
    Require(c == '\n' || c == '\t' || (c >= 0x20 && c != 0x7f));
    // No C1 control (U+0080..U+009F) written in UTF-8.
    if (c == 0xc2 && i + 1 < text.size()) {
      Require(static_cast<unsigned char>(text[i + 1]) > 0x9f ||
              static_cast<unsigned char>(text[i + 1]) < 0x80);
    }
    ++i;
  }
}

// The time as the C library's UTC calendar shows it, where it can.
void CheckTime(int64_t seconds) {
  const std::string text = console::FormatReportTime(seconds);
  const time_t t = static_cast<time_t>(seconds);
  struct tm tm;
  if (gmtime_r(&t, &tm) == nullptr) return;
  char head[64];
  Require(std::strftime(head, sizeof head, "%a %b %e %H:%M:%S UTC ", &tm) > 0);
  const long long year = static_cast<long long>(tm.tm_year) + 1900;
  char digits[32];
  std::snprintf(digits, sizeof digits, "%s%04lld", year < 0 ? "-" : "", year < 0 ? -year : year);
  Require(text == std::string(head) + digits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  const bool color = (data[0] & 1) != 0;
  int64_t seconds = 0;
  std::memcpy(&seconds, data + 1, sizeof seconds);
  CheckTime(seconds);

  std::vector<std::vector<std::string>> table;
  for (const std::string& row :
       Split(std::string_view(reinterpret_cast<const char*>(data) + 9, size - 9), '\x1e')) {
    table.push_back(Split(row, '\x1f'));
  }

  std::ostringstream out;
  console::ReportConsole console(out, color);
  const std::string name = console.Highlight(table[0][0]);
  console.WriteLine("Getting backups of service instance %s in org %s / space %s as %s...", name,
                    console.Highlight("acme"), console::FormatReportTime(seconds), "alice");
  const std::string heading = out.str();
  Require(!heading.empty() && heading.back() == '\n');
  out.str("");

  console::ReportTable report = console.NewTable(table[0]);
  for (size_t i = 1; i < table.size(); ++i) report.AddRow(table[i]);
  report.Render();
  const std::string rendered = out.str();
  CheckNoControls(heading);
  CheckNoControls(rendered);

  // One line per line of each row, none ending in a blank.
  const size_t columns = table[0].size();
  size_t expected = 0;
  for (const auto& row : table) expected += Height(row, columns);
  const std::vector<std::string> lines = Lines(rendered);
  Require(!rendered.empty() && rendered.back() == '\n' && lines.size() == expected);
  for (const std::string& line : lines) {
    Require(line.empty() || (line.back() != ' ' && line.back() != '\t'));
  }

  // With colour, every line of the header row and of the first column
  // starts highlighted, also for an empty cell.
  if (color) {
    size_t at = 0;
    for (size_t r = 0; r < table.size(); ++r) {
      const std::string_view start = r == 0 ? console::kHeaderStart : console::kEntityStart;
      for (size_t k = 0; k < Height(table[r], columns); ++k, ++at) {
        Require(lines[at].substr(0, start.size()) == start);
      }
    }
  } else if (Simple(table)) {
    Require(rendered == SimpleLayout(table));
  }
  return 0;
}
