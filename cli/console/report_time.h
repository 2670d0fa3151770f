// Times in reports: whole seconds since 1970-01-01 00:00:00 UTC shown in UTC
// as "Thu Jan  1 00:00:00 UTC 1970". Defined for every signed 64-bit value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace console {

// Weekday, month, space-padded day, hh:mm:ss, "UTC" and the year with at
// least four digits ("-" in front of years before 0). Instants are counted
// on a 2^64-second circle starting in year -292277022399, so the few values
// near the negative end come out as the dates just after the positive end,
// exactly as the platform's own tools show them.
std::string FormatReportTime(std::int64_t seconds);

// The same text appended to out, without a text of its own.
void AppendReportTime(std::string& out, std::int64_t seconds);

// Appends the texts of many times, one after another: the calendar work is
// done once per day and reused while the day stays the same, as it does
// between neighbours of a sorted listing.
class ReportTimeWriter {
 public:
  void Append(std::string& out, std::int64_t seconds);

 private:
  bool known_ = false;
  std::uint64_t day_ = 0;  // on the circle, of the texts below
  char date_[11] = {};     // "Www Mmm dd "
  char year_[24] = {};     // " UTC " and the year
  std::size_t year_size_ = 0;
};

}  // namespace console
