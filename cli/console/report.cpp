#include "cli/console/report.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "cli/console/cell_text.h"
#include "cli/console/shown_text.h"
#include "cli/console/trace.h"
#include "cli/core/ascii.h"

namespace console {

namespace {

enum class Style { kPlain, kEntity, kHeader };

constexpr std::string_view kColumnSpacing = "   ";

// One write, then the stream is ready for the next whatever happened: standard
// output's buffer keeps a failure for the end of the run (output.h).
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

Style CellStyle(bool header_row, std::size_t column) {
  if (header_row) return Style::kHeader;
  return column == 0 ? Style::kEntity : Style::kPlain;
}

// Printable ASCII only: shown unchanged, one column per byte. Eight bytes
// are looked at together: a top bit set in a byte, in it plus one (0x7F)
// or in it minus 0x20 where its own is clear (below 0x20) marks another
// byte. Carries and borrows only start at such a byte, so the answer holds.
bool PlainAscii(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kTops = 0x8080808080808080;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    if (((w | (w + kOnes)) & kTops) != 0 || ((w - 0x20 * kOnes) & ~w & kTops) != 0) return false;
  }
  for (; i < text.size(); ++i) {
    if (text[i] < 0x20 || text[i] > 0x7E) return false;
  }
  return true;
}

// A plain cell without its trailing spaces (the only blank it can hold).
std::string_view TrimPlain(std::string_view text) {
  std::size_t size = text.size();
  while (size > 0 && text[size - 1] == ' ') --size;
  return text.substr(0, size);
}

// Columns a cell line takes as shown, trailing blanks left out. The
// highlights add nothing visible, and no colour sequence of the text's own
// survives the showing, so the line itself is measured.
std::size_t LineWidth(std::string_view line, std::string& scratch) {
  line = core::ascii::TrimRight(line);
  if (PlainAscii(line)) return line.size();
  scratch.clear();
  AppendShown(scratch, line, LineFeeds::kShow);
  return VisibleWidth(scratch);
}

// The next line of a cell: up to the next line feed, which is consumed.
// An exhausted cell gives empty lines.
std::string_view NextLine(std::string_view& rest) {
  const std::size_t feed = rest.find('\n');
  const std::string_view line = rest.substr(0, feed);
  rest = feed == std::string_view::npos ? std::string_view() : rest.substr(feed + 1);
  return line;
}

std::size_t LineCount(std::string_view cell) {
  std::size_t count = 1;
  for (const char c : cell) count += c == '\n' ? 1 : 0;
  return count;
}

// Lays out the rows of one table into one buffer.
class Layout {
 public:
  Layout(std::size_t columns, bool color) : widths_(columns, 0), color_(color) {}

  void Measure(const std::vector<std::string_view>& cells) {
    const std::size_t columns = std::min(cells.size(), widths_.size());
    for (std::size_t c = 0; c < columns; ++c) {
      std::string_view rest = cells[c];
      if (PlainAscii(rest)) {
        widths_[c] = std::max(widths_[c], TrimPlain(rest).size());
        continue;
      }
      do {
        widths_[c] = std::max(widths_[c], LineWidth(NextLine(rest), scratch_));
      } while (!rest.empty());
    }
  }

  void Write(bool header, const std::vector<std::string_view>& cells) {
    const std::size_t columns = std::min(cells.size(), widths_.size());
    bool plain = true;
    for (std::size_t c = 0; c < columns; ++c) plain = plain && PlainAscii(cells[c]);
    if (plain) {
      WritePlain(header, cells, columns);
      return;
    }
    std::size_t height = 1;
    for (std::size_t c = 0; c < columns; ++c) {
      if (!PlainAscii(cells[c])) height = std::max(height, LineCount(cells[c]));
    }
    rest_.assign(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(columns));
    for (std::size_t i = 0; i < height; ++i) {
      const std::size_t line_start = text.size();
      for (std::size_t c = 0; c < columns; ++c) {
        const std::string_view line = height == 1 ? rest_[c] : NextLine(rest_[c]);
        const std::size_t width = WriteCellLine(CellStyle(header, c), line);
        if (c + 1 < columns) text.append(widths_[c] - width, ' ').append(kColumnSpacing);
      }
      while (text.size() > line_start && (text.back() == ' ' || text.back() == '\t')) {
        text.pop_back();
      }
      text.push_back('\n');
    }
  }

  // A guess of the table's size, so that the buffer grows rarely.
  void Reserve(std::size_t rows) {
    std::size_t line = 1;
    for (const std::size_t width : widths_) line += width + kColumnSpacing.size();
    if (color_) line += kEntityStart.size() + kHighlightEnd.size();
    text.reserve(text.size() + rows * line);
  }

  std::string text;

 private:
  // A row of printable ASCII cells: one line, each cell as it is.
  void WritePlain(bool header, const std::vector<std::string_view>& cells, std::size_t columns) {
    const std::size_t line_start = text.size();
    for (std::size_t c = 0; c < columns; ++c) {
      const std::string_view cell = TrimPlain(cells[c]);
      const bool highlight = color_ && CellStyle(header, c) != Style::kPlain;
      if (highlight) text.append(header ? kHeaderStart : kEntityStart);
      text.append(cell);
      if (highlight) text.append(kHighlightEnd);
      if (c + 1 < columns) text.append(widths_[c] - cell.size() + kColumnSpacing.size(), ' ');
    }
    while (text.size() > line_start && text.back() == ' ') text.pop_back();
    text.push_back('\n');
  }

  // Writes one cell line as shown and highlighted; gives its width.
  std::size_t WriteCellLine(Style style, std::string_view line) {
    line = core::ascii::TrimRight(line);
    const bool highlight = color_ && style != Style::kPlain;
    if (highlight) text.append(style == Style::kEntity ? kEntityStart : kHeaderStart);
    std::size_t width;
    if (PlainAscii(line)) {
      text.append(line);
      width = line.size();
    } else {
      const std::size_t at = text.size();
      AppendShown(text, line, LineFeeds::kShow);
      width = VisibleWidth(std::string_view(text).substr(at));
    }
    if (highlight) text.append(kHighlightEnd);
    return width;
  }

  std::vector<std::size_t> widths_;
  bool color_;
  std::string scratch_;
  std::vector<std::string_view> rest_;
};

}  // namespace

ReportConsole OpenReport(std::ostream& out, const ReportSettings& settings) {
  if (settings.trace) {
    const core::Status prepared = PrepareTrace(*settings.trace);
    if (!prepared) {
      Emit(out, "CF_TRACE ERROR CREATING LOG FILE " + *settings.trace + ":\n" +
                    prepared.error().message + "\n");
    }
  }
  return ReportConsole(out, settings.color);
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
    line.append(format.substr(0, at));
    AppendShownKeepingHighlights(line, values[next++]);
    format.remove_prefix(at + 2);
  }
  line.push_back('\n');
  Emit(*out_, line);
}

std::string ReportConsole::Highlight(std::string_view text) const {
  return Apply(Style::kEntity, Shown(text, LineFeeds::kShow), color_);
}

ReportTable ReportConsole::NewTable(std::vector<std::string> headers) {
  return ReportTable(*out_, color_, std::move(headers));
}

ReportTable::ReportTable(std::ostream& out, bool color, std::vector<std::string> headers)
    : out_(&out), color_(color), headers_(std::move(headers)) {}

void ReportTable::AddRow(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }

void ReportTable::Render() {
  Render(rows_.size(), [this](std::size_t index, std::vector<std::string_view>& cells) {
    cells.assign(rows_[index].begin(), rows_[index].end());
  });
}

void ReportTable::Render(std::size_t count, const RowSource& row) {
  const std::vector<std::string_view> headers(headers_.begin(), headers_.end());
  std::vector<std::string_view> cells;
  Layout layout(headers.size(), color_);
  layout.Measure(headers);
  for (std::size_t i = 0; i < count; ++i) {
    cells.clear();
    row(i, cells);
    layout.Measure(cells);
  }
  layout.Reserve(count + 1);
  layout.Write(true, headers);
  for (std::size_t i = 0; i < count; ++i) {
    cells.clear();
    row(i, cells);
    layout.Write(false, cells);
  }
  Emit(*out_, layout.text);
}

}  // namespace console
