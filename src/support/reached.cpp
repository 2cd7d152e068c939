#include "support/reached.h"

#include <cstring>

#include "platform/cpu.h"

namespace support {

std::optional<std::uint32_t> Reached::Find(std::uint8_t byte, std::uint32_t from) const {
  if (from >= reach_) return std::nullopt;
  const std::uint32_t look = reach_ - from;
  const auto* s = reinterpret_cast<const std::uint8_t*>(
      platform::Access(Address(from), look, platform::AccessKind::Read));
  const void* hit = std::memchr(s, byte, look);
  if (hit == nullptr) return std::nullopt;
  return from + static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(hit) - s);
}

std::optional<std::uint32_t> Reached::CopyText(std::span<std::uint8_t> to) const {
  if (reach_ == 0) return std::nullopt;
  const auto* s = reinterpret_cast<const std::uint8_t*>(platform::Access(at_, reach_, platform::AccessKind::Read));
  const void* hit = std::memchr(s, 0, reach_);
  if (hit == nullptr) return std::nullopt;
  const auto length = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(hit) - s) + 1;
  if (length <= to.size()) std::memcpy(to.data(), s, length);
  return length;
}

void Reached::CopyWithin(std::uint32_t at, std::span<std::uint8_t> to) const {
  std::memcpy(to.data(),
              platform::Access(Address(at), static_cast<std::uint32_t>(to.size()), platform::AccessKind::Read),
              to.size());
}

}  // namespace support
