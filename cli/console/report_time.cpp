#include "cli/console/report_time.h"

#include <array>
#include <cstdio>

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

std::string FormatReportTime(std::int64_t seconds) {
  // Unsigned arithmetic wraps around the circle instead of overflowing.
  const std::uint64_t absolute = static_cast<std::uint64_t>(seconds) + kUnixFromZero;
  const std::uint64_t days = absolute / kSecondsPerDay;
  const std::uint64_t second_of_day = absolute % kSecondsPerDay;
  const Civil civil = CivilFromDays(days);
  const char* weekday = kWeekdays[(days + 1) % 7];

  const std::int64_t year = civil.year;
  const unsigned long long year_digits = year < 0 ? 0ULL - static_cast<unsigned long long>(year)
                                                  : static_cast<unsigned long long>(year);
  char text[64];
  std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d UTC %s%04llu", weekday,
                kMonths[civil.month], civil.day, static_cast<int>(second_of_day / 3600),
                static_cast<int>(second_of_day / 60 % 60), static_cast<int>(second_of_day % 60),
                year < 0 ? "-" : "", year_digits);
  return text;
}

}  // namespace console
