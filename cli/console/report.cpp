#include "cli/console/report.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <utility>

#include "cli/console/cell_text.h"
#include "cli/console/color.h"
#include "cli/console/trace.h"

namespace console {

namespace {

enum class Style { kPlain, kEntity, kHeader };

constexpr std::string_view kColumnSpacing = "   ";

// One write, then the stream is ready for the next whatever happened: a
// failed write to standard output is ignored.
void Emit(std::ostream& out, std::string_view text) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  out.clear();
}

std::string Apply(Style style, std::string_view text, bool color) {
  if (!color || style == Style::kPlain) return std::string(text);
  std::string out(style == Style::kEntity ? kEntityStart : kHeaderStart);
  out.append(text).append(kHighlightEnd);
  return out;
}

// A cell line as printed: trailing blanks dropped before and after the
// highlight.
std::string Shown(Style style, std::string_view line, bool color) {
  return std::string(TrimTrailingBlanks(Apply(style, TrimTrailingBlanks(line), color)));
}

// Columns a cell line takes: colour sequences and trailing blanks left out.
std::size_t Measure(Style style, std::string_view line, bool color) {
  const std::string without = RemoveColorSequences(Shown(style, line, color));
  return VisibleWidth(TrimTrailingBlanks(without));
}

std::vector<std::string_view> SplitLines(std::string_view cell) {
  std::vector<std::string_view> lines;
  for (;;) {
    const std::size_t feed = cell.find('\n');
    lines.push_back(cell.substr(0, feed));
    if (feed == std::string_view::npos) return lines;
    cell.remove_prefix(feed + 1);
  }
}

Style CellStyle(bool header_row, std::size_t column) {
  if (header_row) return Style::kHeader;
  return column == 0 ? Style::kEntity : Style::kPlain;
}

}  // namespace

ReportConsole::ReportConsole(std::istream&, std::ostream& out) : out_(&out), color_(ColorOn()) {
  const char* trace = std::getenv("CF_TRACE");
  if (trace == nullptr) return;
  const core::Status prepared = PrepareTrace(trace);
  if (!prepared) {
    Emit(out, "CF_TRACE ERROR CREATING LOG FILE " + std::string(trace) + ":\n" +
                  prepared.error().message + "\n");
  }
}

void ReportConsole::WriteFilled(std::string_view format, const std::string_view* values,
                                std::size_t count) {
  std::string line;
  std::size_t next = 0;
  while (!format.empty()) {
    const std::size_t at = format.find("%s");
    if (at == std::string_view::npos || next == count) {
      line.append(format);
      break;
    }
    line.append(format.substr(0, at)).append(values[next++]);
    format.remove_prefix(at + 2);
  }
  line.push_back('\n');
  Emit(*out_, line);
}

std::string ReportConsole::Highlight(std::string_view text) const {
  return Apply(Style::kEntity, text, color_);
}

ReportTable ReportConsole::NewTable(std::vector<std::string> headers) {
  return ReportTable(*out_, color_, std::move(headers));
}

ReportTable::ReportTable(std::ostream& out, bool color, std::vector<std::string> headers)
    : out_(&out), color_(color), headers_(std::move(headers)) {}

void ReportTable::AddRow(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }

void ReportTable::Render() {
  // The header row first, then the data rows, all split into cell lines.
  struct Row {
    bool header;
    std::vector<std::vector<std::string_view>> cells;  // columns in use only
  };
  std::vector<Row> rows;
  rows.reserve(rows_.size() + 1);
  auto add = [&](bool header, const std::vector<std::string>& cells) {
    Row row{header, {}};
    const std::size_t columns = std::min(cells.size(), headers_.size());
    for (std::size_t c = 0; c < columns; ++c) row.cells.push_back(SplitLines(cells[c]));
    rows.push_back(std::move(row));
  };
  add(true, headers_);
  for (const auto& cells : rows_) add(false, cells);

  std::vector<std::size_t> widths(headers_.size(), 0);
  for (const Row& row : rows) {
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
      for (std::string_view line : row.cells[c]) {
        widths[c] = std::max(widths[c], Measure(CellStyle(row.header, c), line, color_));
      }
    }
  }

  std::string text;
  for (const Row& row : rows) {
    std::size_t height = 1;
    for (const auto& lines : row.cells) height = std::max(height, lines.size());
    for (std::size_t i = 0; i < height; ++i) {
      std::string line;
      for (std::size_t c = 0; c < row.cells.size(); ++c) {
        const Style style = CellStyle(row.header, c);
        const std::string_view cell = i < row.cells[c].size() ? row.cells[c][i] : "";
        line.append(Shown(style, cell, color_));
        if (c + 1 < row.cells.size()) {
          line.append(widths[c] - Measure(style, cell, color_), ' ').append(kColumnSpacing);
        }
      }
      text.append(TrimTrailingBlanks(line)).push_back('\n');
    }
  }
  Emit(*out_, text);
}

}  // namespace console
