#include "cli/console/report_time.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace console {

namespace {

// Start of the circle: 1 January of this year, a year just after a
// multiple of 400 and a Monday.
constexpr std::int64_t kZeroYear = -292277022399;
// Seconds from that start to 1970-01-01 00:00:00.
constexpr std::uint64_t kUnixFromZero = 9223372028715321600ULL;

constexpr std::uint64_t kSecondsPerDay = 86400;
constexpr std::uint64_t kDaysPer400Years = 146097;
constexpr std::uint64_t kDaysPer100Years = 36524;
constexpr std::uint64_t kDaysPer4Years = 1461;

constexpr std::array<const char*, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<int, 12> kMonthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsLeapYear(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

struct Civil {
  std::int64_t year;
  int month;  // 0-11
  int day;    // 1-31
};

// Calendar date of a day counted from 1 January of kZeroYear.
Civil CivilFromDays(std::uint64_t days) {
  std::uint64_t years = 400 * (days / kDaysPer400Years);
  days %= kDaysPer400Years;
  // The last century of a cycle and the last year of a four-year group are
  // one day longer, so the quotient may reach 4 on their final day.
  std::uint64_t n = days / kDaysPer100Years;
  if (n == 4) n = 3;
  years += 100 * n;
  days -= kDaysPer100Years * n;
  n = days / kDaysPer4Years;
  years += 4 * n;
  days -= kDaysPer4Years * n;
  n = days / 365;
  if (n == 4) n = 3;
  years += n;
  days -= 365 * n;

  Civil civil{kZeroYear + static_cast<std::int64_t>(years), 0, 0};
  int day_of_year = static_cast<int>(days);
  for (int month = 0; month < 12; ++month) {
    const int length = kMonthDays[month] + (month == 1 && IsLeapYear(civil.year) ? 1 : 0);
    if (day_of_year < length) {
      civil.month = month;
      civil.day = day_of_year + 1;
      break;
    }
    day_of_year -= length;
  }
  return civil;
}

}  // namespace

void AppendReportTime(std::string& out, std::int64_t seconds) {
  // Unsigned arithmetic wraps around the circle instead of overflowing.
  const std::uint64_t absolute = static_cast<std::uint64_t>(seconds) + kUnixFromZero;
  const std::uint64_t days = absolute / kSecondsPerDay;
  const auto second_of_day = static_cast<unsigned>(absolute % kSecondsPerDay);
  const Civil civil = CivilFromDays(days);

  // "Www Mmm dd hh:mm:ss UTC " has a fixed width; the year follows.
  char text[48] = "Www Mmm dd hh:mm:ss UTC ";
  std::memcpy(text, kWeekdays[(days + 1) % 7], 3);
  std::memcpy(text + 4, kMonths[civil.month], 3);
  text[8] = civil.day < 10 ? ' ' : static_cast<char>('0' + civil.day / 10);
  text[9] = static_cast<char>('0' + civil.day % 10);
  const unsigned parts[3] = {second_of_day / 3600, second_of_day / 60 % 60, second_of_day % 60};
  for (int i = 0; i < 3; ++i) {
    text[11 + 3 * i] = static_cast<char>('0' + parts[i] / 10);
    text[12 + 3 * i] = static_cast<char>('0' + parts[i] % 10);
  }
  std::size_t length = 24;

  const std::int64_t year = civil.year;
  if (year < 0) text[length++] = '-';
  unsigned long long digits = year < 0 ? 0ULL - static_cast<unsigned long long>(year)
                                       : static_cast<unsigned long long>(year);
  char reversed[24];
  std::size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  } while (digits > 0);
  while (count < 4) reversed[count++] = '0';
  while (count > 0) text[length++] = reversed[--count];
  out.append(text, length);
}

std::string FormatReportTime(std::int64_t seconds) {
  std::string text;
  AppendReportTime(text, seconds);
  return text;
}

}  // namespace console
