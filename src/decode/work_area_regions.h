#pragma once
// The regions of the alert work area, as the record viewer's map draws them: each a
// run of the layout's fields (work_area_layout.h), from its first field to its last,
// so that a region's offset and length come from the builder's structures and never
// from a number of its own. Reserved fields between regions belong to none.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "decode/work_area_layout.h"

namespace cli::work_area {

// How the map divides a region: into the cause block's qualifier slots, into the
// subvectors the data holds, or not at all.
enum class RegionKind { Plain, CauseBlock, SubvectorData, SubvectorSlot };

struct Region {
  const char* name;  // stable, for the page's data
  const char* label;
  const char* first;  // the names of its first and last fields in kWorkArea
  const char* last;
  RegionKind kind;
};

inline constexpr Region kRegions[] = {
    {"header", "header", "own_address", "description_code", RegionKind::Plain},
    {"probable_causes", "probable causes", "probable_cause_count", "cause_record_count", RegionKind::Plain},
    {"user_causes", "user causes (0x94)", "user_causes", "user_causes", RegionKind::CauseBlock},
    {"install_causes", "install causes (0x95)", "install_causes", "install_causes", RegionKind::CauseBlock},
    {"failure_causes", "failure causes (0x96)", "failure_causes", "failure_causes", RegionKind::CauseBlock},
    {"subvector_data", "subvector data", "subvector_length", "subvector_data", RegionKind::SubvectorData},
    {"other_subvectors", "other subvector list", "other_count", "other_subvectors", RegionKind::Plain},
    {"slot_04", "slot 0x04", "slot_04", "slot_04", RegionKind::SubvectorSlot},
    {"slot_01", "slot 0x01", "slot_01", "slot_01", RegionKind::SubvectorSlot},
    {"slot_05", "slot 0x05", "slot_05", "slot_05", RegionKind::SubvectorSlot},
    {"slot_10", "slot 0x10", "slot_10", "slot_10", RegionKind::SubvectorSlot},
    {"slot_48", "slot 0x48", "slot_48", "slot_48", RegionKind::SubvectorSlot},
    {"slot_92", "slot 0x92", "slot_92", "slot_92", RegionKind::SubvectorSlot},
    {"slot_93", "slot 0x93", "slot_93", "slot_93", RegionKind::SubvectorSlot},
    {"slot_94", "slot 0x94", "slot_94", "slot_94", RegionKind::SubvectorSlot},
    {"slot_95", "slot 0x95", "slot_95", "slot_95", RegionKind::SubvectorSlot},
    {"slot_96", "slot 0x96", "slot_96", "slot_96", RegionKind::SubvectorSlot},
    {"cause_kinds", "cause kind list", "cause_kinds", "cause_kinds", RegionKind::Plain},
    {"host_text_area", "host text area", "host_text_area", "text_513", RegionKind::Plain},
};

// The index in kWorkArea of the field named `name`; the table's size when there is none.
constexpr std::size_t FieldIndex(std::string_view name) {
  std::size_t i = 0;
  while (i < std::size(kWorkArea) && name != kWorkArea[i].name) ++i;
  return i;
}

constexpr std::uint16_t RegionAt(const Region& r) { return kWorkArea[FieldIndex(r.first)].offset; }
constexpr std::uint16_t RegionLength(const Region& r) {
  const Field& last = kWorkArea[FieldIndex(r.last)];
  return static_cast<std::uint16_t>(last.offset + last.width - RegionAt(r));
}

// Every region names fields there are, in the order they lie, and no two overlap.
constexpr bool RegionsInOrder() {
  std::size_t after = 0;
  for (const Region& r : kRegions) {
    const std::size_t first = FieldIndex(r.first), last = FieldIndex(r.last);
    if (last >= std::size(kWorkArea) || first < after || last < first) return false;
    after = last + 1;
  }
  return true;
}
static_assert(RegionsInOrder());

}  // namespace cli::work_area
