#pragma once
// The caller's subvectors as the builder reads them and the readers of the work area
// read them back: where the fields lie, by the layouts the calling drivers' header
// declares, and the one step of a walk from a length byte to the next subvector.
#include <cstddef>
#include <cstdint>
#include <span>

#include "qordd/alert_block.h"

namespace alert {

using SubvectorHead = qordd_subvector_head;
using GenericAlertData = qordd_generic_alert_data;

inline constexpr std::size_t kSubvectorHead = sizeof(SubvectorHead);
inline constexpr std::size_t kSubvectorKeyAt = offsetof(SubvectorHead, key);

// Where the generic alert data's fields lie in its subvector.
namespace generic {
inline constexpr std::size_t kFlags = offsetof(GenericAlertData, flags);
inline constexpr std::size_t kType = offsetof(GenericAlertData, alert_type);
inline constexpr std::size_t kDescription = offsetof(GenericAlertData, description);
inline constexpr std::size_t kId = offsetof(GenericAlertData, alert_id);
inline constexpr std::size_t kEnd = sizeof(GenericAlertData);
// The bytes that hold what the builder takes: up to the end of the description code.
inline constexpr std::size_t kTaken = kDescription + sizeof GenericAlertData::description;
}  // namespace generic

// What a length byte says of its subvector, with `left` bytes of the subvector data
// still to walk: 0 ends the data, and a subvector longer than what is left overruns it.
enum class SubvectorFit : std::uint8_t { kEnd, kOverruns, kWhole };

constexpr SubvectorFit FitOf(std::uint8_t length, std::size_t left) {
  if (length == 0) return SubvectorFit::kEnd;
  return length > left ? SubvectorFit::kOverruns : SubvectorFit::kWhole;
}

// The walk's step at `position` of the subvector data: the length byte there and what
// it says. A walk that comes to the end of the data ends there.
struct SubvectorStep {
  SubvectorFit fit;
  std::uint8_t length;
};

constexpr SubvectorStep StepAt(std::span<const std::uint8_t> data, std::size_t position, std::size_t left) {
  if (position >= data.size()) return {SubvectorFit::kEnd, 0};
  return {FitOf(data[position], left), data[position]};
}

}  // namespace alert
