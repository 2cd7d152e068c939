#pragma once
// The driver's far accesses as its code makes them on the processor, through the
// segment registers. A routine handed a far pointer loads its selector into ES, as LES
// does, and reads or writes through ES; a copy between two far areas takes its source
// through DS, which it gives back as it found it, as the driver's code pushes and pops
// the data segment it runs with. A probed block (reached.h) loads ES once, at its
// probe, and loads it again only where other code has since used ES for another
// selector, as the driver's code reloads ES after a call that used it.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/cpu.h"
#include "platform/segment_registers.h"
#include "support/far_ptr.h"

namespace support {

using platform::AccessKind;
using platform::SegmentRegister;

inline std::uint8_t* Through(SegmentRegister r, FarPtr p, std::uint32_t count, AccessKind kind) {
  return reinterpret_cast<std::uint8_t*>(platform::AccessThrough(r, p.offset, count, kind));
}

// LES, then count bytes at p through ES.
inline std::uint8_t* ThroughEs(FarPtr p, std::uint32_t count, AccessKind kind) {
  platform::LoadSegment(SegmentRegister::Es, p.selector);
  return Through(SegmentRegister::Es, p, count, kind);
}

// Count bytes at p through ES, which a probe of p's block loaded: loaded again only
// when ES holds another selector now.
inline std::uint8_t* ThroughBlockEs(FarPtr p, std::uint32_t count, AccessKind kind) {
  if (platform::SegmentSelector(SegmentRegister::Es) != p.selector) {
    platform::LoadSegment(SegmentRegister::Es, p.selector);
  }
  return Through(SegmentRegister::Es, p, count, kind);
}

// A value of N bytes (a word or more) loaded from or stored to far memory as the
// processor moves it: one access of all its bytes first, so that a value that does not
// lie wholly within its segment faults rather than wrapping; then, while an interrupt
// could be taken, each further word after a window of its own (platform::WindowSpan).
// `through(p, count, kind)` is the access: ThroughEs or ThroughBlockEs.
template <std::size_t N, typename Through>
std::array<std::uint8_t, N> LoadValue(FarPtr p, Through through) {
  std::array<std::uint8_t, N> value;
  platform::MoveInWords(p, value.data(), N, AccessKind::Read, through);
  return value;
}
template <std::size_t N, typename Through>
void StoreValue(FarPtr p, std::array<std::uint8_t, N> value, Through through) {
  platform::MoveInWords(p, value.data(), N, AccessKind::Write, through);
}

// DS lent to the source of a copy between two far areas for the copy's life, and
// loaded again with what it held when the copy is done.
class SourceInDs {
 public:
  SourceInDs() : saved_(platform::SegmentSelector(SegmentRegister::Ds)) {}
  ~SourceInDs() { platform::LoadSegment(SegmentRegister::Ds, saved_); }
  SourceInDs(const SourceInDs&) = delete;
  SourceInDs& operator=(const SourceInDs&) = delete;

  // LDS, then count bytes at p through DS.
  const std::uint8_t* Read(FarPtr p, std::uint32_t count) const {
    platform::LoadSegment(SegmentRegister::Ds, p.selector);
    return Through(SegmentRegister::Ds, p, count, AccessKind::Read);
  }

 private:
  std::uint16_t saved_;
};

}  // namespace support
