#pragma once
// Numbers and bytes as the tool writes them: words in hexadecimal, at least four digits
// after "0x" (in lower case where it shows what it decoded, in upper case where it names
// what a probe file gave: selectors, offsets and limits, as the probe files write them),
// hex bytes, decimals, quoted text and far addresses. The one home of these writers,
// for the decoder, the renderers and the probe forms alike.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace cli {

inline std::string HexWord(std::uint64_t v) {
  char b[24];
  std::snprintf(b, sizeof b, "0x%04llx", static_cast<unsigned long long>(v));
  return b;
}

inline std::string HexWordUpper(std::uint64_t v) {
  char b[24];
  std::snprintf(b, sizeof b, "0x%04llX", static_cast<unsigned long long>(v));
  return b;
}

// Writes the two lower-case hex digits of `b` at `to`; answers the end. Through a
// table, since dumps and JSON show tens of thousands of bytes a record.
inline char* AppendHexByte(char* to, std::uint8_t b) {
  constexpr char kDigits[] = "0123456789abcdef";
  to[0] = kDigits[b >> 4];
  to[1] = kDigits[b & 0xF];
  return to + 2;
}
// Appends `v` in decimal, right-aligned in `width` columns (wider when it needs more),
// without a stream or a format string: the renderers write thousands a record.
inline void AppendDecimal(std::string& out, std::uint64_t v, std::size_t width = 0) {
  char digits[24];
  char* const end = digits + sizeof digits;
  char* at = end;
  do {
    *--at = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  const auto n = static_cast<std::size_t>(end - at);
  if (n < width) out.append(width - n, ' ');
  out.append(at, n);
}
std::string Hex(std::span<const std::uint8_t> bytes, const char* separator = "");
std::string Quote(std::span<const std::uint8_t> chars);             // "text" with escapes
std::string FarText(std::uint16_t selector, std::uint16_t offset);  // "SSSS:OOOO", selector first

}  // namespace cli
