// The text renderer of decoded records: one line per item, its offset and length in
// the record first, children indented below it, hex dumps with repeated lines
// squeezed to one `*`.
#include <algorithm>

#include "cli/render.h"
#include "support/ebcdic.h"

namespace cli {

namespace {

constexpr int kColumns = 15;  // offset and length columns and their gap

// `v` in decimal, right-aligned in `width` columns (wider when it needs more).
void AppendDecimal(std::string& out, std::size_t v, std::size_t width) {
  char digits[24];
  char* end = digits + sizeof digits;
  char* at = end;
  do {
    *--at = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  const std::size_t n = static_cast<std::size_t>(end - at);
  if (n < width) out.append(width - n, ' ');
  out.append(at, n);
}

// `v` in lower-case hex, zero-filled to `width` digits (more when it needs more).
void AppendHexOffset(std::string& out, std::size_t v, int width) {
  char digits[16];
  int n = 0;
  do {
    digits[n++] = "0123456789abcdef"[v & 0xF];
    v >>= 4;
  } while (v != 0);
  for (int i = n; i < width; ++i) out += '0';
  while (n > 0) out += digits[--n];
}

std::string Columns(std::size_t offset, std::size_t length) {
  std::string s;
  AppendDecimal(s, offset, 6);
  s += ' ';
  AppendDecimal(s, length, 6);
  s += "  ";
  return s;
}

std::string Blank() { return std::string(kColumns, ' '); }

// One line's hex bytes and characters: 16 bytes, a gap after the eighth.
std::string DumpLine(std::span<const std::uint8_t> bytes, bool ebcdic) {
  char hex[16 * 3 + 1];
  char chars[16];
  char* h = hex;
  for (std::size_t i = 0; i < 16; ++i) {
    if (i < bytes.size()) {
      h = AppendHexByte(h, bytes[i]);
      *h++ = ' ';
      const std::uint8_t c = ebcdic ? support::EbcdicTable[bytes[i]] : bytes[i];
      chars[i] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
    } else {
      h = std::fill_n(h, 3, ' ');
    }
    if (i == 7) *h++ = ' ';
  }
  std::string line;
  line.reserve(sizeof hex + sizeof chars + 10);
  line.append(hex, h);
  line += '|';
  line.append(chars, bytes.size());
  line += '|';
  if (ebcdic) line += " EBCDIC";
  return line;
}

void Dump(std::string& out, const std::string& indent, const std::vector<std::uint8_t>& bytes, bool ebcdic) {
  const int width = bytes.size() > 0x10000 ? 8 : 4;
  const std::string margin = Blank() + indent;
  std::string previous;
  bool squeezing = false;
  for (std::size_t at = 0; at < bytes.size(); at += 16) {
    const std::size_t n = std::min<std::size_t>(16, bytes.size() - at);
    std::string body = DumpLine(std::span(bytes).subspan(at, n), ebcdic);
    const bool last = at + 16 >= bytes.size();
    if (body == previous && !last) {
      if (!squeezing) out += margin + "*\n";
      squeezing = true;
      continue;
    }
    squeezing = false;
    out += margin;
    AppendHexOffset(out, at, width);
    out += "  ";
    out += body;
    out += '\n';
    previous = std::move(body);
  }
}

// An entry shows its key where a field shows its offset in the work area.
std::string Tag(const Item& item, const std::uint32_t* key) {
  if (key) {
    std::string k = "0x";
    AppendHexOffset(k, *key, 4);
    return k + " ";
  }
  return item.within ? "+" + std::to_string(*item.within) + " " : "";
}

void ItemText(std::string& out, const Item& item, int level, const std::uint32_t* key, bool brief) {
  const std::string indent(static_cast<std::size_t>(2 * level), ' ');
  std::string line = Columns(item.offset, item.length) + indent + Tag(item, key) + item.label;
  if (!item.shown.empty()) line += ": " + item.shown;
  if (!item.note.empty()) line += " [" + item.note + "]";
  out += line + "\n";
  for (const std::string& a : item.anomalies) out += Blank() + indent + "!! " + a + "\n";
  if (brief) return;
  if (!item.dump.empty()) Dump(out, indent + "  ", item.dump, item.ebcdic);
  for (const Item& c : item.children) ItemText(out, c, level + 1, nullptr, false);
}

}  // namespace

std::string RecordText(const Record& record, bool brief, const std::string& title) {
  std::string out = title + ": " + std::to_string(record.length) + " bytes, " + std::to_string(record.entries.size()) +
                    (record.entries.size() == 1 ? " entry" : " entries") + "\n";
  if (!record.entries.empty()) out += "offset length  key\n";
  for (const Entry& e : record.entries) ItemText(out, e.item, 0, &e.key, brief);
  for (const std::string& a : record.anomalies) out += "!! " + a + "\n";
  return out;
}

}  // namespace cli
