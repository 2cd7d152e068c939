#pragma once
// The clock behind the global information segment: the host's local time, live,
// or a fixed time that a test or the tool sets.
#include <cstdint>
#include <optional>

#include "os2/global_info.h"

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
  DateTime Now() const;

 private:
  std::optional<DateTime> fixed_;
};

// The global information segment's fields (os2/global_info.h).
namespace gis = os2::gis;

// Writes the time into the fields of a global information segment.
void WriteGlobalInfo(std::uint8_t* segment, const DateTime& t);

}  // namespace platform
