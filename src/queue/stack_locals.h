#pragma once
// Locals that the process services fill through far pointers: a few bytes on the
// calling thread's stack, as a 16-bit routine keeps its locals, given back on return.
#include <cstdint>

#include "support/far_ptr.h"

namespace queue {

class StackLocals {
 public:
  explicit StackLocals(std::uint16_t size);  // rounded up to whole words
  ~StackLocals();
  StackLocals(const StackLocals&) = delete;
  StackLocals& operator=(const StackLocals&) = delete;

  support::FarPtr At(std::uint16_t offset) const {
    return support::FarPtr{static_cast<std::uint16_t>(base_.offset + offset), base_.selector};
  }

 private:
  std::uint16_t size_;
  support::FarPtr base_;
};

}  // namespace queue
