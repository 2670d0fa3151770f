/*
 * Checks the exact bytes that reports put on a stream: filled heading lines, highlights, and
 * tables with their padding, escapes and line splits. Most tests go through the fixture, which
 * builds a console over a string stream, adds rows, renders, and returns the text. Expected
 * strings are written out in full, so a change of one space or colour sequence fails. The last
 * tests swap in a counting stream buffer to check how many writes are made and what happens after
 * one fails.
 */
#include "cli/console/report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>

#include "cli/console/report_time.h"
#include "cli/console/shown_text.h"

namespace console {
namespace {

// The sequences are spelled out here instead of taken from kEntityStart and its companions, so
// changing those constants fails the tests.
std::string E(std::string_view text) { return "\x1b[36;1m" + std::string(text) + "\x1b[0;22m"; }
std::string H(std::string_view text) { return "\x1b[38;1m" + std::string(text) + "\x1b[0;22m"; }

class ReportTest : public ::testing::Test {
 protected:
  // A table printed with the given colour setting.
  std::string Table(bool color, const std::vector<std::string>& headers,
                    const std::vector<std::vector<std::string>>& rows) {
    std::ostringstream out;
    ReportConsole console(out, color);
    ReportTable table = console.NewTable(headers);
    for (const auto& row : rows) table.AddRow(row);
    table.Render();
    return out.str();
  }

  // The backup listing of three backups a day apart, as a report prints it.
  std::string Listing(bool color) {
    std::ostringstream out;
    ReportConsole console(out, color);
    // The values arrive already highlighted, so filling the line must keep those sequences while
    // still escaping other control characters.
    console.WriteLine("Getting backups of service instance %s in org %s / space %s as %s...",
                      console.Highlight("my-db"), console.Highlight("acme"),
                      console.Highlight("dev"), console.Highlight("alice"));
    ReportTable table = console.NewTable({"Backup ID", "Time of Backup"});
    for (int i = 0; i < 3; ++i) {
      // Newest first, 86400 seconds apart: i = 0 gives backup-3 at 14:07:09 on March 5, i = 2
      // gives backup-1 at the same time on March 3.
      table.AddRow({"backup-" + std::to_string(3 - i), FormatReportTime(1709647629 - i * 86400)});
    }
    table.Render();
    return out.str();
  }
};

// Cells are checked eight bytes at a time: a byte outside printable ASCII,
// at any place of a long cell, must still send the cell through the
// showing, and the printable ones at either end of the range keep it as it is.
TEST_F(ReportTest, EveryByteOfALongCellIsLookedAt) {
  // In the 21-byte cell, places 0 to 15 fall in the two eight-byte blocks and 16 to 19 in the
  // byte-by-byte rest. The last byte stays printable, so a tab is never a trailing blank that
  // would be trimmed.
  for (std::size_t at = 0; at < 20; ++at) {
    // These sit on the edges of the block test: 0x7F plus one sets the top bit, 0x1F minus 0x20
    // borrows into it, and 0x80 and 0xFF have it set already.
    for (const char other : {'\x00', '\t', '\x1f', '\x7f', '\x80', '\xff'}) {
      std::string cell(21, 'a');
      cell[at] = other;
      const std::string out = Table(false, {"A", "B"}, {{cell, "x"}});
      const std::string row = Shown(cell, LineFeeds::kKeep) + "   x\n";
      // Only the last row is compared, since the header's padding varies with the escape's width.
      // The min keeps the start from wrapping below zero when the output is shorter than the row.
      EXPECT_EQ(out.substr(out.size() - std::min(out.size(), row.size())), row)
          << at << " " << int(other);
    }
    std::string plain(21, '~');
    // The space is the lowest printable byte and "~" the highest. The cell still ends in "~", so
    // nothing is trimmed and its width stays 21.
    plain[at] = at == 0 ? '!' : ' ';
    EXPECT_EQ(Table(false, {"A", "B"}, {{plain, "x"}}),
              "A" + std::string(20, ' ') + "   B\n" + plain + "   x\n")
        << at;
  }
}

TEST_F(ReportTest, BackupListingWithoutColour) {
  EXPECT_EQ(Listing(false),
            "Getting backups of service instance my-db in org acme / space dev as alice...\n"
            "Backup ID   Time of Backup\n"
            "backup-3    Tue Mar  5 14:07:09 UTC 2024\n"
            "backup-2    Mon Mar  4 14:07:09 UTC 2024\n"
            "backup-1    Sun Mar  3 14:07:09 UTC 2024\n");
}

TEST_F(ReportTest, BackupListingWithColour) {
  // Padding stands outside the highlight: "backup-3" is one column shorter than "Backup ID", so
  // one space plus the three between columns follow its end sequence.
  EXPECT_EQ(Listing(true), "Getting backups of service instance " + E("my-db") + " in org " +
                               E("acme") + " / space " + E("dev") + " as " + E("alice") + "...\n" +
                               H("Backup ID") + "   " + H("Time of Backup") + "\n" + E("backup-3") +
                               "    Tue Mar  5 14:07:09 UTC 2024\n" + E("backup-2") +
                               "    Mon Mar  4 14:07:09 UTC 2024\n" + E("backup-1") +
                               "    Sun Mar  3 14:07:09 UTC 2024\n");
}

TEST_F(ReportTest, StatusShapesWithoutColour) {
  // The empty Reason leaves the separator after "Backup completed" at the end of the line, where
  // it is trimmed away.
  EXPECT_EQ(Table(false, {"Backup ID", "Time of Backup", "Status", "Reason"},
                  {{"backup-3", "Tue Mar  5 14:07:09 UTC 2024", "Backup completed", ""}}),
            "Backup ID   Time of Backup                 Status             Reason\n"
            "backup-3    Tue Mar  5 14:07:09 UTC 2024   Backup completed\n");
  EXPECT_EQ(Table(false, {"Target Timestamp", "Time of Restore", "Status", "Reason"},
                  {{"2024-03-05T14:00:00Z", FormatReportTime(1709650000), "Restore failed",
                    "storage quota exceeded"}}),
            "Target Timestamp       Time of Restore                Status           Reason\n"
            "2024-03-05T14:00:00Z   Tue Mar  5 14:46:40 UTC 2024   Restore failed   storage "
            "quota exceeded\n");
  EXPECT_EQ(Table(false, {"Status", "Reason"}, {{"No operation in progress", "n/a"}}),
            "Status                     Reason\n"
            "No operation in progress   n/a\n");
}

TEST_F(ReportTest, StatusShapesWithColour) {
  // The colour sequences do not count towards the widths: "Status" still gets 13 spaces, ten to
  // reach the 16 columns of "Backup completed" and three between columns.
  EXPECT_EQ(Table(true, {"Backup ID", "Time of Backup", "Status", "Reason"},
                  {{"backup-3", "Tue Mar  5 14:07:09 UTC 2024", "Backup completed", ""}}),
            H("Backup ID") + "   " + H("Time of Backup") + "                 " + H("Status") +
                "             " + H("Reason") + "\n" + E("backup-3") +
                "    Tue Mar  5 14:07:09 UTC 2024   Backup completed\n");
  EXPECT_EQ(Table(true, {"Status", "Reason"}, {{"No operation in progress", "n/a"}}),
            H("Status") + "                     " + H("Reason") + "\n" +
                E("No operation in progress") + "   n/a\n");
}

TEST_F(ReportTest, TableWithoutRowsPrintsHeaderRowAlone) {
  // Without rows the headers alone set the widths, so "service" is followed by just the three
  // separating spaces.
  EXPECT_EQ(Table(false, {"service", "supports KOVO"}, {}), "service   supports KOVO\n");
  EXPECT_EQ(Table(true, {"service", "supports KOVO"}, {}),
            H("service") + "   " + H("supports KOVO") + "\n");
}

// The first column is four wide because of the two wide characters, so each one-column cell is
// followed by three spaces of padding and three between columns.
TEST_F(ReportTest, VisibleWidthOfCells) {
  // Three-byte characters count two, two- and four-byte ones and bad bytes one.
  EXPECT_EQ(Table(false, {"a", "b"}, {{"日本", "x"}, {"é", "y"}, {"😀", "z"}, {"\xff", "w"}}),
            "a      b\n"
            "日本   x\n"
            "é      y\n"
            "😀      z\n"
            "\xff      w\n");
}

TEST_F(ReportTest, ControlsInCellsAreShownAsEscapesAndMeasuredAsShown) {
  // Cells are outside text: their own colour sequences are shown, not
  // obeyed, and take the width of their escapes.
  const std::string red = "\x1b[31mred\x1b[0m";
  const std::string shown_red = "\\x1b[31mred\\x1b[0m";      // 18 columns
  const std::string shown_other = "\\x1b[1;31;4mab\\x1b[K";  // 20 columns
  // The longer escaped cell sets the width to 20, so "h1" gets 18 + 3 spaces and the 18-column
  // cell 2 + 3.
  EXPECT_EQ(Table(false, {"h1", "h2"}, {{red, "x"}, {"\x1b[1;31;4mab\x1b[K", "y"}}),
            "h1" + std::string(21, ' ') + "h2\n" + shown_red + std::string(5, ' ') + "x\n" +
                shown_other + "   y\n");
  EXPECT_EQ(Table(true, {"h1", "h2"}, {{red, "x"}}),
            H("h1") + std::string(19, ' ') + H("h2") + "\n" + E(shown_red) + "   x\n");
  // A carriage return cannot overwrite the line, a C1 CSI cannot start a
  // sequence; a line feed still starts the cell's next line.
  EXPECT_EQ(Table(false, {"id", "status"},
                  {{"a\rOK",
                    "b\xc2\x9b"
                    "2J\nc\x07"}}),
            "id      status\n"
            "a\\rOK   b\\u009b2J\n"
            "        c\\a\n");
}

TEST_F(ReportTest, HeadingValuesShowControlsAndLineFeeds) {
  for (const bool color : {false, true}) {
    std::ostringstream out;
    ReportConsole console(out, color);
    // The first two values are escaped by Highlight and pass through the filling unharmed; the
    // third is raw and is escaped only while the line is filled.
    console.WriteLine("org %s / space %s as %s", console.Highlight("acme\x1b]0;t\a"),
                      console.Highlight("dev\nOK"), "\x1b[2J\r");
    const std::string acme = "acme\\x1b]0;t\\a", dev = "dev\\nOK";
    EXPECT_EQ(out.str(), color ? "org " + E(acme) + " / space " + E(dev) + " as \\x1b[2J\\r\n"
                               : "org " + acme + " / space " + dev + " as \\x1b[2J\\r\n");
  }
}

// "ab" loses its blanks and counts two, while "  c" counts three and sets the column width, so
// "ab" is followed by 1 + 3 spaces.
TEST_F(ReportTest, BlanksAroundCells) {
  // Trailing blanks are neither printed nor counted, leading ones are both;
  // the last column is never padded and no line ends in a blank.
  EXPECT_EQ(Table(false, {"id", "note"}, {{"ab \t ", "x  "}, {"  c", ""}, {"d", " \t"}}),
            "id    note\n"
            "ab    x\n"
            "  c\n"
            "d\n");
}

TEST_F(ReportTest, MultiLineCells) {
  // The width comes from the longest single line, "longer" with six columns. A cell that has run
  // out of lines is padded as empty, which puts "second" after nine spaces.
  EXPECT_EQ(Table(false, {"id", "text"}, {{"one", "first\nsecond"}, {"two\nlonger", "x"}}),
            "id       text\n"
            "one      first\n"
            "         second\n"
            "two      x\n"
            "longer\n");
  // Every line of a first-column cell carries its own highlight, the empty
  // one included.
  EXPECT_EQ(Table(true, {"id", "text"}, {{"one", "first\n\x1b[31msecond\x1b[0m"}}),
            H("id") + "    " + H("text") + "\n" + E("one") + "   first\n" + E("") +
                "      \\x1b[31msecond\\x1b[0m\n");
}

TEST_F(ReportTest, RowsShorterOrLongerThanTheHeaders) {
  // A short row ends after its own last cell, without padding. A cell beyond the headers is
  // neither measured nor written, so "dropped" changes no width.
  EXPECT_EQ(Table(false, {"a", "b"}, {{"only"}, {"x", "y", "dropped"}}),
            "a      b\n"
            "only\n"
            "x      y\n");
}

TEST_F(ReportTest, WriteLineFillsPlaceholdersOnce) {
  std::ostringstream out;
  ReportConsole console(out, false);
  // Filled text is not scanned again: the "%s" inside the first value stays, and the second value
  // goes to the second placeholder of the format.
  console.WriteLine("a %s b %s c", "50%s", "%d");
  console.WriteLine("%s", "");
  console.WriteLine("no values");
  EXPECT_EQ(out.str(), "a 50%s b %d c\n\nno values\n");
}

TEST_F(ReportTest, HighlightFollowsTheSwitch) {
  std::ostringstream out;
  ReportConsole colored(out, true);
  // Empty text still gets both sequences, which is also why an empty first-column line carries a
  // highlight in MultiLineCells.
  EXPECT_EQ(colored.Highlight(""), "\x1b[36;1m\x1b[0;22m");
  EXPECT_EQ(colored.Highlight("x%s"), "\x1b[36;1mx%s\x1b[0;22m");
  ReportConsole plain(out, false);
  EXPECT_EQ(plain.Highlight("x"), "x");
}

// Counts the writes that reach it; the first `failures` of them fail.
class CountingBuffer : public std::streambuf {
 public:
  explicit CountingBuffer(int failures = 0) : failures_(failures) {}
  int writes = 0;
  std::string text;

 protected:
  // Counts the call even when it fails. Returning 0 for a non-empty write makes the stream set its
  // bad bit.
  std::streamsize xsputn(const char* data, std::streamsize n) override {
    ++writes;
    if (failures_ > 0) {
      --failures_;
      return 0;
    }
    text.append(data, static_cast<std::size_t>(n));
    return n;
  }
  // No put area is ever set, so a character put singly lands here and is counted as a write too.
  int_type overflow(int_type c) override {
    return xsputn(reinterpret_cast<const char*>(&c), 1) == 1 ? c : traits_type::eof();
  }

 private:
  int failures_;
};

TEST_F(ReportTest, EachLineAndEachTableIsOneWrite) {
  CountingBuffer buffer;
  std::ostream out(&buffer);
  ReportConsole console(out, false);
  console.WriteLine("heading %s and %s", "one", "two");
  EXPECT_EQ(buffer.writes, 1);
  ReportTable table = console.NewTable({"a", "b"});
  // The cell's line feed makes this row two output lines, yet the table must still arrive in one
  // write.
  table.AddRow({"1", "2\n3"});
  table.AddRow({"4", "5"});
  table.Render();
  EXPECT_EQ(buffer.writes, 2);
  EXPECT_EQ(buffer.text, "heading one and two\na   b\n1   2\n    3\n4   5\n");
}

TEST_F(ReportTest, FailedWriteIsIgnoredAndTheReportGoesOn) {
  CountingBuffer buffer(1);
  std::ostream out(&buffer);
  ReportConsole console(out, false);
  // This write fails and sets the stream's error state. Unless that is cleared before the table is
  // rendered, the table's write would be skipped and "a" would never arrive.
  console.WriteLine("lost");
  ReportTable table = console.NewTable({"a"});
  table.Render();
  EXPECT_EQ(buffer.text, "a\n");
}

}  // namespace
}  // namespace console
