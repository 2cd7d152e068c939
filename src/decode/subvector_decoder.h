#pragma once
// One subvector of the alert decoded by its key, as SNA Management Services lays it
// out: the generic alert data (0x92) and the probable causes (0x93) field by field,
// the cause subvectors (0x94 to 0x96) subfield by subfield, every other key named
// where it has a name and shown as bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "decode/decoder.h"

namespace cli {

// Fills the fields of `sv` from the subvector's bytes: `bytes` are those present from
// its length byte on, no more than its length byte counts; `at` is their offset in the
// work area and `base` the work area's in the record. A field past the bytes present
// is not shown.
void DecodeSubvector(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t base, Item& sv);

}  // namespace cli
