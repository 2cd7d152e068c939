#pragma once
// Records made byte by byte for the tests of the decoder: entries, the contents mask,
// and the alert work area as the builder leaves it.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace recordbytes {

using Bytes = std::vector<std::uint8_t>;

inline void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline Bytes EntryBytes(std::uint32_t key, const Bytes& data) {
  Bytes b;
  Put32(b, static_cast<std::uint32_t>(8 + data.size()));
  Put32(b, key);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

inline Bytes Text(const std::string& s, bool nul = true) {
  Bytes b(s.begin(), s.end());
  if (nul) b.push_back(0);
  return b;
}

// A work area made field by field, as the builder would leave it for one GA block.
inline Bytes WorkArea() {
  Bytes a(9511, 0);
  auto put16 = [&](std::size_t at, unsigned v) {
    a[at] = static_cast<std::uint8_t>(v & 0xFF);
    a[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  put16(0, 0xC460);  // own address
  put16(2, 0x0028);
  put16(4, 1);
  a[530] = 0x01;
  a[531] = 0x21;  // description code, high byte first
  a[533] = 2;
  a[534] = 0x10, a[535] = 0x01, a[536] = 0x20, a[537] = 0x10;
  a[544] = 1;
  // user causes: one code point 0xB123 in host order, taking one qualifier: "ABC" in EBCDIC
  const std::size_t user = 545;
  a[user] = 1, a[user + 1] = 1, a[user + 2] = 1;
  put16(user + 3, 0xB123);
  put16(user + 13, 0x0013);
  const std::size_t slot = user + 23;
  a[slot] = 0x05, a[slot + 1] = 0x11, a[slot + 3] = 3, a[slot + 4] = 0xC1, a[slot + 5] = 0xC2, a[slot + 6] = 0xC3;
  // subvectors: 0x92 of 7 bytes, then 0x31 of 4 bytes, which goes to the other list
  const Bytes subvectors = {7, 0x92, 0, 0, 1, 0x21, 0x00, 4, 0x31, 0xC1, 0xC2};
  put16(4934, static_cast<unsigned>(subvectors.size()));
  std::copy(subvectors.begin(), subvectors.end(), a.begin() + 4936);
  put16(5436, 1);
  put16(5438, 0xC460 + 4936 + 7);
  put16(5440, 0x0028);
  std::copy(subvectors.begin(), subvectors.begin() + 7, a.begin() + 6781);  // slot 0x92
  a[6781 + 20] = 0x99;                                                      // left by an earlier, longer one
  a[8058] = 0x94;
  return a;
}
inline Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

inline Bytes Mask() { return EntryBytes(0x0118, Text("13f")); }

// A record as the driver writes one for a GA alert: the contents mask, then the work area.
inline Bytes AlertRecord(const Bytes& area = WorkArea()) { return Joined({Mask(), EntryBytes(0x0406, area)}); }

}  // namespace recordbytes
