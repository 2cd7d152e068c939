#pragma once
// Memory of a calling driver or process, laid out from host bytes: one segment of
// the stand-in, filled from its start, handing out far pointers to what it places.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/far_ptr.h"
#include "platform/machine.h"

namespace platform {

class CallerMemory {
 public:
  explicit CallerMemory(Machine& machine, SegmentRequest wanted = {});
  ~CallerMemory();
  CallerMemory(const CallerMemory&) = delete;
  CallerMemory& operator=(const CallerMemory&) = delete;

  std::uint16_t Selector() const { return selector_; }
  std::span<std::byte> Bytes() { return bytes_; }
  std::uint32_t Used() const { return used_; }

  // Places bytes at the next free offset; answers their far address.
  FarPtr Put(std::span<const std::uint8_t> bytes);
  FarPtr PutText(std::string_view text);  // with its NUL
  FarPtr Reserve(std::uint32_t count);    // zeroed
  // Places bytes so that they end exactly at the segment's last byte.
  FarPtr PutAtEnd(std::span<const std::uint8_t> bytes);

 private:
  Machine& machine_;
  SegmentRequest wanted_;
  std::uint16_t selector_;
  std::span<std::byte> bytes_;
  std::uint32_t used_ = 0;
};

}  // namespace platform
