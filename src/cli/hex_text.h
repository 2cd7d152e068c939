#pragma once
// Numbers as the tool writes them in hexadecimal, at least four digits after "0x": in
// lower case where it shows what it decoded, in upper case where it names what a probe
// file gave (selectors, offsets and limits), as the probe files write them.
#include <cstdint>
#include <cstdio>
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

}  // namespace cli
