#pragma once
// The driver's data segment: one block of 61632 bytes that the loader maps as the
// module's data segment, and where each of the driver's single static instances
// lives in it. The map is declared here once; each owner checks at compile time
// that its type fits its slot.
#include <cstddef>
#include <cstdint>
#include <new>

#include "support/far_ptr.h"

namespace support {

struct Slot {
  std::uint16_t offset;
  std::uint16_t size;
};

namespace layout {
inline constexpr std::uint32_t kDataSegmentSize = 61632;  // 0xF0C0, all of it resident

inline constexpr Slot kDeviceHeader{0x0000, 26};
inline constexpr Slot kDeviceOpen{0x001A, 2};
inline constexpr Slot kKernelData{0x0020, 16};  // DevHlp entry copy, global information pointer
inline constexpr Slot kHandoverState{0x0030, 16};
inline constexpr Slot kEntrySaveArea{0x0040, 18};
inline constexpr Slot kRecordCursor{0x0060, 2};      // the formatter's position in the record
inline constexpr Slot kRecordBuffer{0x0100, 50002};  // record length, then 50000 bytes
inline constexpr Slot kAlertWorkArea{0xC460, 9511};  // its host text area inside it

inline constexpr Slot kAll[] = {kDeviceHeader,  kDeviceOpen,   kKernelData,   kHandoverState,
                                kEntrySaveArea, kRecordCursor, kRecordBuffer, kAlertWorkArea};

constexpr bool SlotsAreOrderedAndFit() {
  std::uint32_t end = 0;
  for (const Slot& s : kAll) {
    if (s.offset < end) return false;
    end = std::uint32_t{s.offset} + s.size;
  }
  return end <= kDataSegmentSize;
}
static_assert(SlotsAreOrderedAndFit());
}  // namespace layout

// The storage the loader maps; aligned so that every slot's type can live in it.
std::byte* DataSegmentBytes();

// The instance of T that lives in a slot of the data segment.
template <typename T, const Slot& S>
T& InDataSegment() {
  static_assert(sizeof(T) <= S.size, "type does not fit its data segment slot");
  static_assert(S.offset % alignof(T) == 0, "slot misaligned for its type");
  return *std::launder(reinterpret_cast<T*>(DataSegmentBytes() + S.offset));
}

// The data segment's selector, patched by the loader, and far pointers into it.
std::uint16_t DataSelector();
std::uint16_t* DataSelectorSlot();
inline FarPtr OwnData(std::uint16_t offset) { return FarPtr{offset, DataSelector()}; }
// Whether p points into the driver's own data segment. The RPL bits are not part of
// which descriptor a selector names.
inline bool InOwnData(FarPtr p) {
  constexpr std::uint16_t kRplBits = 3;
  return DataSelector() != 0 && (p.selector & ~kRplBits) == (DataSelector() & ~kRplBits);
}

}  // namespace support
