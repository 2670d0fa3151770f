#include "cli/console/report_time.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace console {

namespace {

// Instants are counted on a circle that starts on 1 January of the year
// -292277022399, a Monday. Seconds from that start to 1970-01-01 00:00:00.
constexpr std::uint64_t kUnixFromZero = 9223372028715321600ULL;

constexpr std::uint64_t kSecondsPerDay = 86400;

constexpr std::array<const char*, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct Civil {
  std::int64_t year;
  int month;  // 0-11
  int day;    // 1-31
};

// Calendar date of a day counted from 1970-01-01 (proleptic Gregorian), by
// whole 400-year eras and a year that starts in March, so that the leap
// day comes last: no loop and no table.
Civil CivilFromDays(std::int64_t days) {
  const std::int64_t shifted = days + 719468;  // from 0000-03-01
  const std::int64_t era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
  const std::int64_t day_of_era = shifted - era * 146097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_from_march = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  const int month =
      static_cast<int>(month_from_march < 10 ? month_from_march + 2 : month_from_march - 10);
  return {year_of_era + era * 400 + (month <= 1 ? 1 : 0), month, day};
}

}  // namespace

void ReportTimeWriter::Append(std::string& out, std::int64_t seconds) {
  // Unsigned arithmetic wraps around the circle instead of overflowing.
  const std::uint64_t absolute = static_cast<std::uint64_t>(seconds) + kUnixFromZero;
  const std::uint64_t days = absolute / kSecondsPerDay;
  const auto second_of_day = static_cast<unsigned>(absolute - days * kSecondsPerDay);
  if (!known_ || days != day_) {
    const Civil civil =
        CivilFromDays(static_cast<std::int64_t>(days - kUnixFromZero / kSecondsPerDay));
    std::memcpy(date_, kWeekdays[(days + 1) % 7], 3);
    date_[3] = ' ';
    std::memcpy(date_ + 4, kMonths[civil.month], 3);
    date_[7] = ' ';
    date_[8] = civil.day < 10 ? ' ' : static_cast<char>('0' + civil.day / 10);
    date_[9] = static_cast<char>('0' + civil.day % 10);
    date_[10] = ' ';

    // The year with at least four digits, "-" in front of years before 0.
    std::memcpy(year_, " UTC ", 5);
    year_size_ = 5;
    const std::int64_t year = civil.year;
    if (year < 0) year_[year_size_++] = '-';
    unsigned long long digits = year < 0 ? 0ULL - static_cast<unsigned long long>(year)
                                         : static_cast<unsigned long long>(year);
    char reversed[24];
    std::size_t count = 0;
    do {
      reversed[count++] = static_cast<char>('0' + digits % 10);
      digits /= 10;
    } while (digits > 0);
    while (count < 4) reversed[count++] = '0';
    while (count > 0) year_[year_size_++] = reversed[--count];
    day_ = days;
    known_ = true;
  }

  // "Www Mmm dd hh:mm:ss UTC yyyy", the clock between the day's two parts.
  char text[sizeof date_ + 8 + sizeof year_];
  std::memcpy(text, date_, sizeof date_);
  char* clock = text + sizeof date_;
  const unsigned parts[3] = {second_of_day / 3600, second_of_day / 60 % 60, second_of_day % 60};
  for (int i = 0; i < 3; ++i) {
    clock[3 * i] = static_cast<char>('0' + parts[i] / 10);
    clock[3 * i + 1] = static_cast<char>('0' + parts[i] % 10);
    if (i < 2) clock[3 * i + 2] = ':';
  }
  std::memcpy(clock + 8, year_, year_size_);
  out.append(text, sizeof date_ + 8 + year_size_);
}

void AppendReportTime(std::string& out, std::int64_t seconds) {
  ReportTimeWriter().Append(out, seconds);
}

std::string FormatReportTime(std::int64_t seconds) {
  std::string text;
  AppendReportTime(text, seconds);
  return text;
}

}  // namespace console
