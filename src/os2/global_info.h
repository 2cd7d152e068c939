#pragma once
// The global information segment: the fields the kernel keeps current for everyone, by
// byte offset. The kernel writes them; the driver reads its time stamps from them.
#include <cstdint>

namespace os2::gis {

inline constexpr std::uint16_t kSize = 64;
inline constexpr std::uint16_t kSeconds1970 = 0;   // 32-bit
inline constexpr std::uint16_t kMilliseconds = 4;  // 32-bit, since boot
inline constexpr std::uint16_t kHour = 8;
inline constexpr std::uint16_t kMinute = 9;
inline constexpr std::uint16_t kSecond = 10;
inline constexpr std::uint16_t kHundredths = 11;
inline constexpr std::uint16_t kTimeZone = 12;       // 16-bit, minutes from UTC
inline constexpr std::uint16_t kTimerInterval = 14;  // 16-bit, tenths of milliseconds
inline constexpr std::uint16_t kDay = 16;
inline constexpr std::uint16_t kMonth = 17;
inline constexpr std::uint16_t kYear = 18;     // 16-bit
inline constexpr std::uint16_t kWeekday = 20;  // 0 is Sunday

}  // namespace os2::gis
