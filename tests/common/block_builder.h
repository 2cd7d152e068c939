#pragma once
// Little-endian block bytes for caller memory, built field by field.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/far_ptr.h"

namespace testing_support {

struct Block {
  std::vector<std::uint8_t> bytes;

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
