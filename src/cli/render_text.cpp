// The text renderer of decoded records: one line per item, its offset and length in
// the record first, children indented below it, hex dumps with repeated lines
// squeezed to one `*`.
#include <cstdio>

#include "cli/render.h"
#include "support/ebcdic.h"

namespace cli {

namespace {

constexpr int kColumns = 15;  // offset and length columns and their gap

std::string Columns(std::size_t offset, std::size_t length) {
  char b[32];
  std::snprintf(b, sizeof b, "%6zu %6zu  ", offset, length);
  return b;
}

std::string Blank() { return std::string(kColumns, ' '); }

// One line's hex bytes and characters: 16 bytes, a gap after the eighth.
std::string DumpLine(std::span<const std::uint8_t> bytes, bool ebcdic) {
  std::string hex, chars;
  for (std::size_t i = 0; i < 16; ++i) {
    char b[4];
    if (i < bytes.size()) std::snprintf(b, sizeof b, "%02x ", bytes[i]);
    hex += i < bytes.size() ? b : "   ";
    if (i == 7) hex += ' ';
    if (i < bytes.size()) {
      const std::uint8_t c = ebcdic ? support::EbcdicTable[bytes[i]] : bytes[i];
      chars += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
    }
  }
  return hex + "|" + chars + "|" + (ebcdic ? " EBCDIC" : "");
}

void Dump(std::string& out, const std::string& indent, const std::vector<std::uint8_t>& bytes, bool ebcdic) {
  const int width = bytes.size() > 0x10000 ? 8 : 4;
  std::string previous;
  bool squeezing = false;
  for (std::size_t at = 0; at < bytes.size(); at += 16) {
    const std::size_t n = std::min<std::size_t>(16, bytes.size() - at);
    const std::string body = DumpLine(std::span(bytes).subspan(at, n), ebcdic);
    const bool last = at + 16 >= bytes.size();
    if (body == previous && !last) {
      if (!squeezing) out += Blank() + indent + "*\n";
      squeezing = true;
      continue;
    }
    squeezing = false;
    previous = body;
    char off[32];
    std::snprintf(off, sizeof off, "%0*zx  ", width, at);
    out += Blank() + indent + off + body + "\n";
  }
}

// An entry shows its key where a field shows its offset in the work area.
std::string Tag(const Item& item, const std::uint32_t* key) {
  if (key) {
    char k[16];
    std::snprintf(k, sizeof k, "0x%04x ", *key);
    return k;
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
