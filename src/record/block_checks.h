#pragma once
// The checks of a caller's section block. A check that fails appends its error entry
// (the number text of code x 65536 + value) and answers false or nothing; the caller then
// abandons, at once and appending nothing more, the unit of work its guard covers:
// returning up to the routine that set the guard, which ends the section, skips the
// sub-block, or goes on with the next item.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "support/far_ptr.h"
#include "support/reached.h"

namespace record {

// The eye-catcher number of two letters: the first in the low byte.
constexpr std::uint16_t EyeCatcherOf(const char* two) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(two[0]) | static_cast<std::uint8_t>(two[1]) << 8);
}

// Appends the error entry for a fault that is repaired rather than abandoned.
void RecordError(std::uint16_t code, std::uint16_t value);

// The eye-catcher number must equal one of the two-letter codes written back to back
// in `accepted`: the interface's eye-catchers one after another, as
// QORDD_EYE_ALERT QORDD_EYE_ALERT_IN QORDD_EYE_ALERT_AP.
[[nodiscard]] bool CheckEyeCatcher(std::uint16_t eyeCatcher, const char* accepted, std::uint16_t code);

// A block that passed its check: its probe, whose reach may go on beyond T, and its
// fixed part as copied out of the caller's memory, once.
template <typename T>
struct CheckedBlock {
  support::Fixed<T> probed;
  T fields;
};

// The block of layout T (one of the interface's section blocks, or its fixed part),
// probed once and copied out once: all of T must be readable and begin with an
// accepted eye-catcher. When T is not readable whole the failure is reported with the
// value 0 and nothing is read.
template <typename T>
[[nodiscard]] std::optional<CheckedBlock<T>> CheckBlock(const support::Reached& block, const char* accepted,
                                                        std::uint16_t code) {
  static_assert(offsetof(T, eye_catcher) == 0 && sizeof(T::eye_catcher) == 2);
  const std::optional<support::Fixed<T>> b = block.As<T>();
  if (!b) {
    RecordError(code, 0);
    return std::nullopt;
  }
  const T fields = b->Copy();
  if (!CheckEyeCatcher(EyeCatcherOf(fields.eye_catcher), accepted, code)) return std::nullopt;
  return CheckedBlock<T>{*b, fields};
}
// The same for a block not probed yet.
template <typename T>
[[nodiscard]] std::optional<CheckedBlock<T>> CheckBlock(support::FarPtr block, const char* accepted,
                                                        std::uint16_t code) {
  return CheckBlock<T>(support::Probe(block), accepted, code);
}

// low <= value <= high, compared signed.
[[nodiscard]] bool CheckRange(std::int16_t value, std::int16_t low, std::int16_t high, std::uint16_t code);

}  // namespace record
