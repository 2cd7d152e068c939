#include "record/timestamp.h"

#include "kernel/kernel_data.h"
#include "os2/global_info.h"
#include "qordd/record.h"
#include "record/record_buffer.h"
#include "support/reached.h"

namespace record {

namespace {

namespace gis = os2::gis;
constexpr std::uint16_t kFieldsEnd = gis::kYear + 2;  // the last field read is the year's word

constexpr std::int16_t kDecimal = 10;
constexpr std::uint32_t kStampLength = 9;  // 8 digits and the NUL

// The live segment's fields, read one at a time with no second reading. Without a
// global information segment to read, the fields are 0.
struct Fields {
  support::Reached segment;
  bool readable;
  std::uint16_t Byte(std::uint16_t at) const { return readable ? segment.Byte(at).value_or(0) : 0; }
  std::uint16_t Word(std::uint16_t at) const { return readable ? segment.Word(at).value_or(0) : 0; }
};

}  // namespace

void AppendDateAndTime() {
  const support::Reached info = support::Probe(kernel::Data().globalInfo);
  const Fields f{info, info.Covers(kFieldsEnd)};

  char time[kStampLength];
  FormatDigits(f.Byte(gis::kHour), time, kDecimal, 2);
  FormatDigits(f.Byte(gis::kMinute), time + 2, kDecimal, 2);
  FormatDigits(f.Byte(gis::kSecond), time + 4, kDecimal, 2);
  FormatDigits(f.Byte(gis::kHundredths), time + 6, kDecimal, 2);
  time[8] = '\0';

  char date[kStampLength];
  FormatDigits(f.Word(gis::kYear), date, kDecimal, 4);
  FormatDigits(f.Byte(gis::kMonth), date + 4, kDecimal, 2);
  FormatDigits(f.Byte(gis::kDay), date + 6, kDecimal, 2);
  date[8] = '\0';

  AppendNear(QORDD_KEY_DATE, date, kStampLength);
  AppendNear(QORDD_KEY_TIME, time, kStampLength);
}

}  // namespace record
