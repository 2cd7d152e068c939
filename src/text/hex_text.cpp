#include "text/hex_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace cli {

std::string Hex(std::span<const std::uint8_t> bytes, const char* separator) {
  const std::size_t gap = std::strlen(separator);
  std::string s;
  if (bytes.empty()) return s;
  s.resize(bytes.size() * (2 + gap) - gap);
  char* to = s.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) to = std::copy_n(separator, gap, to);
    to = AppendHexByte(to, bytes[i]);
  }
  return s;
}

std::string Quote(std::span<const std::uint8_t> chars) {
  std::string s = "\"";
  for (std::uint8_t c : chars) {
    if (c == '"' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      s += static_cast<char>(c);
    } else {
      char b[4] = {'\\', 'x'};
      AppendHexByte(b + 2, c);
      s.append(b, 4);
    }
  }
  return s + "\"";
}

std::string FarText(std::uint16_t selector, std::uint16_t offset) {
  char b[16];
  std::snprintf(b, sizeof b, "%04x:%04x", selector, offset);
  return b;
}

}  // namespace cli
