#include "record/block_checks.h"

#include "qordd/record.h"
#include "record/record_buffer.h"

namespace record {

namespace {

constexpr std::uint16_t kHex = 16;

}  // namespace

void RecordError(std::uint16_t code, std::uint16_t value) {
  AppendNumber(QORDD_KEY_ERROR_ENTRY, std::uint32_t{code} << 16 | value, kHex);
}

bool CheckEyeCatcher(std::uint16_t w, const char* accepted, std::uint16_t code) {
  // The list is walked two bytes at a time, so only codes at even places match.
  for (const char* at = accepted; at[0] != '\0'; at += 2) {
    if (w == EyeCatcherOf(at)) return true;
    if (at[1] == '\0') break;
  }
  RecordError(code, w);
  return false;
}

bool CheckRange(std::int16_t value, std::int16_t low, std::int16_t high, std::uint16_t code) {
  if (value < low || value > high) {
    RecordError(code, static_cast<std::uint16_t>(value));
    return false;
  }
  return true;
}

}  // namespace record
