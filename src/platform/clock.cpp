#include "platform/clock.h"

#include <chrono>
#include <cstring>
#include <ctime>

namespace platform {

DateTime Clock::Now() const {
  if (fixed_) return *fixed_;
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&secs, &local);
  const auto centis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000 / 10;
  DateTime t;
  t.year = static_cast<std::uint16_t>(local.tm_year + 1900);
  t.month = static_cast<std::uint8_t>(local.tm_mon + 1);
  t.day = static_cast<std::uint8_t>(local.tm_mday);
  t.hour = static_cast<std::uint8_t>(local.tm_hour);
  t.minute = static_cast<std::uint8_t>(local.tm_min);
  t.second = static_cast<std::uint8_t>(local.tm_sec);
  t.hundredths = static_cast<std::uint8_t>(centis);
  return t;
}

namespace {

// Day of the week by Zeller's congruence, 0 = Sunday.
std::uint8_t Weekday(const DateTime& t) {
  int y = t.year, m = t.month;
  if (m < 3) {
    m += 12;
    --y;
  }
  const int h = (t.day + 13 * (m + 1) / 5 + y + y / 4 - y / 100 + y / 400) % 7;  // 0 = Saturday
  return static_cast<std::uint8_t>((h + 6) % 7);
}

void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

void WriteGlobalInfo(std::uint8_t* s, const DateTime& t) {
  s[gis::kHour] = t.hour;
  s[gis::kMinute] = t.minute;
  s[gis::kSecond] = t.second;
  s[gis::kHundredths] = t.hundredths;
  s[gis::kDay] = t.day;
  s[gis::kMonth] = t.month;
  Put16(s + gis::kYear, t.year);
  s[gis::kWeekday] = Weekday(t);
  Put16(s + gis::kTimerInterval, 320);  // 32 ms ticks
}

}  // namespace platform
