#pragma once
// Block bytes for caller memory: whole blocks of the interface's declared layouts, and
// little-endian fields one by one for what no layout declares (subvector data, blocks
// cut short, bytes around a boundary).
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/far_ptr.h"

namespace testing_support {

// The declared layouts hold their numbers low byte first, as the host does: a filled
// structure's bytes are the block's bytes.
static_assert(std::endian::native == std::endian::little, "the blocks' numbers are low byte first, as the host's");

// The two letters of a block's eye-catcher.
inline void SetEyeCatcher(char (&eye)[2], const char* letters) { std::memcpy(eye, letters, 2); }

// Characters of `text` into a text slot, without a NUL where the text fills it.
template <std::size_t N>
void SetSlot(char (&slot)[N], const std::string& text) {
  std::memset(slot, 0, N);
  std::memcpy(slot, text.data(), text.size() < N ? text.size() : N);
}

struct Block {
  std::vector<std::uint8_t> bytes;

  // The bytes of one declared layout.
  template <typename Layout>
  static Block Of(const Layout& layout) {
    return Block().Append(layout);
  }
  template <typename Layout>
  Block& Append(const Layout& layout) {
    static_assert(std::is_trivially_copyable_v<Layout> && std::is_standard_layout_v<Layout>);
    const auto* p = reinterpret_cast<const std::uint8_t*>(&layout);
    bytes.insert(bytes.end(), p, p + sizeof layout);
    return *this;
  }
  Block& Append(const Block& other) {
    bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end());
    return *this;
  }

  Block& U8(std::uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  Block& U16(std::uint16_t v) { return U8(static_cast<std::uint8_t>(v)).U8(static_cast<std::uint8_t>(v >> 8)); }
  Block& U32(std::uint32_t v) { return U16(static_cast<std::uint16_t>(v)).U16(static_cast<std::uint16_t>(v >> 16)); }
  Block& Far(platform::FarPtr p) { return U16(p.offset).U16(p.selector); }
  // Characters without a NUL, padded with zeros to `width` when one is given.
  Block& Chars(const std::string& s, std::size_t width = 0) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    for (std::size_t i = s.size(); i < width; ++i) bytes.push_back(0);
    return *this;
  }
  Block& Zeros(std::size_t n) {
    bytes.insert(bytes.end(), n, 0);
    return *this;
  }
};

}  // namespace testing_support
