#pragma once
// How the kernel enters the driver: the registers at a far entry point, and the
// running thread's stack.
#include "platform/registers.h"
#include "support/far_ptr.h"

namespace kernel {

using Registers = platform::Registers;
using EntryRoutine = platform::EntryRoutine;

// A far pointer pushed on the running thread's stack for the length of a call, as a
// routine's argument: its slot has a far address of its own, unique to this call
// while it lasts.
class StackArgument {
 public:
  explicit StackArgument(support::FarPtr value);
  ~StackArgument();
  StackArgument(const StackArgument&) = delete;
  StackArgument& operator=(const StackArgument&) = delete;

  support::FarPtr Slot() const { return slot_; }

 private:
  support::FarPtr slot_;
};

// The far pointer held in an argument slot.
support::FarPtr ArgumentAt(support::FarPtr slot);

}  // namespace kernel
