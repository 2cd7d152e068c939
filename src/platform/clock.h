#pragma once
// The clock behind the global information segment: the host's local time, live,
// or a fixed time that a test or the tool sets.
#include <cstdint>
#include <optional>

namespace platform {

struct DateTime {
  std::uint16_t year = 1993;
  std::uint8_t month = 1, day = 1;
  std::uint8_t hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Clock {
 public:
  void SetFixed(const DateTime& t) { fixed_ = t; }
  void SetLive() { fixed_.reset(); }
  bool IsLive() const { return !fixed_; }
  DateTime Now() const;

 private:
  std::optional<DateTime> fixed_;
};

// Global information segment: the fields the kernel keeps current for everyone.
namespace gis {
inline constexpr std::uint16_t kSize = 64;
inline constexpr std::uint16_t kSeconds1970 = 0;  // 32-bit
inline constexpr std::uint16_t kMilliseconds = 4;  // 32-bit, since boot
inline constexpr std::uint16_t kHour = 8;
inline constexpr std::uint16_t kMinute = 9;
inline constexpr std::uint16_t kSecond = 10;
inline constexpr std::uint16_t kHundredths = 11;
inline constexpr std::uint16_t kTimeZone = 12;     // 16-bit, minutes from UTC
inline constexpr std::uint16_t kTimerInterval = 14;  // 16-bit, tenths of milliseconds
inline constexpr std::uint16_t kDay = 16;
inline constexpr std::uint16_t kMonth = 17;
inline constexpr std::uint16_t kYear = 18;         // 16-bit
inline constexpr std::uint16_t kWeekday = 20;      // 0 is Sunday
}  // namespace gis

// Writes the time into the fields of a global information segment.
void WriteGlobalInfo(std::uint8_t* segment, const DateTime& t);

}  // namespace platform
