#pragma once
// A word of the driver's own data that code at interrupt time shares with code at task
// time: the handover words, the record's length, the device's open word.
//
// Each load and each store is an instruction of its own, and the processor can take an
// interrupt between any two instructions while interrupts are enabled. So each opens an
// interrupt window first, where the stand-in can take an interrupt armed on the thread:
// a test of such a word and the update that depends on it are one step only when
// interrupts are disabled around both.
#include <type_traits>

#include "platform/cpu.h"

namespace support {

// An interrupt window for an access to the driver's own data that is not a SharedWord
// (the entry save area's words, moved one by one).
inline void OwnDataAccess() { platform::InterruptWindow(); }

template <typename T>
class SharedWord {
 public:
  operator T() const {  // NOLINT(google-explicit-constructor): reads as the plain word it is
    OwnDataAccess();
    return value_;
  }
  SharedWord& operator=(T value) {
    OwnDataAccess();
    value_ = value;
    return *this;
  }

  template <typename Stream>
  friend Stream& operator<<(Stream& os, const SharedWord& w) {
    return os << +T(w);
  }

 private:
  T value_;
};

// Laid out as the plain word, so that every layout it is part of keeps its offsets.
static_assert(sizeof(SharedWord<unsigned short>) == sizeof(unsigned short));
static_assert(std::is_trivially_copyable_v<SharedWord<unsigned short>>);
static_assert(std::is_standard_layout_v<SharedWord<unsigned>>);

}  // namespace support
