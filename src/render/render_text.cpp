// The text renderer of decoded records: one line per item, its offset and length in
// the record first, children indented below it, hex dumps with repeated lines
// squeezed to one `*`.
#include <algorithm>
#include <optional>

#include "render/render.h"
#include "support/ebcdic.h"
#include "text/hex_text.h"
#include "text/text_style.h"
#include "text/words.h"

namespace cli {

namespace {

constexpr int kColumns = 15;  // offset and length columns and their gap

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

void AppendColumns(std::string& out, std::size_t offset, std::size_t length) {
  AppendOffset(out, offset, 6);
  out += ' ';
  AppendDecimal(out, length, 6);
  out += "  ";
}

void AppendBlank(std::string& out) { out.append(kColumns, ' '); }

// One line's hex bytes and characters: 16 bytes, a gap after the eighth. Kept in
// place, since a dump compares each line with the one before it.
struct DumpLine {
  char text[16 * 3 + 1 + 2 + 16 + sizeof " EBCDIC"];
  std::size_t size = 0;

  DumpLine(std::span<const std::uint8_t> bytes, bool ebcdic) {
    char* to = text;
    for (std::size_t i = 0; i < 16; ++i) {
      if (i < bytes.size()) {
        to = AppendHexByte(to, bytes[i]);
        *to++ = ' ';
      } else {
        to = std::fill_n(to, 3, ' ');
      }
      if (i == 7) *to++ = ' ';
    }
    *to++ = '|';
    for (const std::uint8_t b : bytes) {
      const std::uint8_t c = ebcdic ? support::EbcdicTable[b] : b;
      *to++ = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
    }
    *to++ = '|';
    if (ebcdic) to = std::copy_n(" EBCDIC", 7, to);
    size = static_cast<std::size_t>(to - text);
  }
  bool operator==(const DumpLine& o) const { return size == o.size && std::equal(text, text + size, o.text); }
};

void Dump(std::string& out, const std::string& indent, const std::vector<std::uint8_t>& bytes, bool ebcdic) {
  const int width = bytes.size() > 0x10000 ? 8 : 4;
  std::string margin;
  AppendBlank(margin);
  margin += indent;
  std::optional<DumpLine> previous;
  bool squeezing = false;
  for (std::size_t at = 0; at < bytes.size(); at += 16) {
    const std::size_t n = std::min<std::size_t>(16, bytes.size() - at);
    const DumpLine body{std::span(bytes).subspan(at, n), ebcdic};
    const bool last = at + 16 >= bytes.size();
    if (previous && body == *previous && !last) {
      if (!squeezing) out += margin + "*\n";
      squeezing = true;
      continue;
    }
    squeezing = false;
    out += margin;
    AppendHexOffset(out, at, width);
    out += "  ";
    out.append(body.text, body.size);
    out += '\n';
    previous = body;
  }
}

// An entry shows its key where a field shows its offset in the work area.
void AppendTag(std::string& out, const Item& item, const std::uint32_t* key) {
  if (key) {
    out += "0x";
    AppendHexOffset(out, *key, 4);
    out += ' ';
  } else if (item.within) {
    out += '+';
    AppendOffset(out, *item.within, 0);
    out += ' ';
  }
}

// The item's anomalies, each on a line of its own under it: "!! FIELD: WHAT".
void MarkText(std::string& out, std::size_t indent, const std::string& field, const Item& item) {
  for (const std::string& a : item.anomalies) {
    AppendBlank(out);
    out.append(indent, ' ');
    (out += Anomaly(field + ": " + a)) += '\n';
  }
}

void BriefMarksText(std::string& out, std::size_t indent, const std::string& path, const Item& item) {
  MarkText(out, indent, path, item);
  for (const Item& c : item.children) BriefMarksText(out, indent, path + " > " + c.label, c);
}

void ItemText(std::string& out, const Item& item, int level, const std::uint32_t* key, bool brief) {
  const std::size_t indent = static_cast<std::size_t>(2 * level);
  AppendColumns(out, item.offset, item.length);
  out.append(indent, ' ');
  AppendTag(out, item, key);
  out += item.label;
  if (!item.shown.empty()) (out += ": ") += item.shown;
  if (!item.note.empty()) ((out += " [") += item.note) += ']';
  out += '\n';
  MarkText(out, indent, item.label, item);
  if (brief) {
    // The fields are not shown, their anomalies are: each says whose it is.
    for (const Item& c : item.children) BriefMarksText(out, indent, item.label + " > " + c.label, c);
    return;
  }
  if (!item.dump.empty()) Dump(out, std::string(indent + 2, ' '), item.dump, item.ebcdic);
  for (const Item& c : item.children) ItemText(out, c, level + 1, nullptr, false);
}

// "record N, offset X, 0xKKKK ENTRY > FIELD: !! WHAT", as the summary lists them.
void AnomalyLines(std::string& out, const std::string& record, const std::string& entry, const std::string& path,
                  const Item& item) {
  for (const std::string& a : item.anomalies) {
    (out += record) += ", offset ";
    AppendOffset(out, item.offset, 0);
    ((((out += ", ") += entry) += path) += ": ") += Anomaly(a);
    out += '\n';
  }
  for (const Item& c : item.children) AnomalyLines(out, record, entry, path + " > " + c.label, c);
}

}  // namespace

std::string AnomalyLinesText(const Record& record, std::uint64_t index) {
  std::string out;
  const std::string head = "record " + std::to_string(index);
  for (const Entry& e : record.entries) {
    std::string entry;
    AppendTag(entry, e.item, &e.key);
    AnomalyLines(out, head, entry, e.item.label, e.item);
  }
  std::string start;
  AppendOffset(start, 0, 0);  // a record's own anomalies are told at its start, as the summary tells them
  for (const std::string& a : record.anomalies) out += head + ", offset " + start + ", record: " + Anomaly(a) + "\n";
  return out;
}

std::string RecordText(const Record& record, bool brief, const std::string& title) {
  const std::string entries = record.entriesWhole ? std::to_string(record.entries.size()) + " of " +
                                                        std::to_string(*record.entriesWhole) + " entries shown"
                                                  : Plural(record.entries.size(), "entry", "entries");
  std::string out = Heading(title + ": " + std::to_string(record.length) + " bytes, " + entries) + "\n";
  if (!record.entries.empty()) out += "offset length  key\n";
  for (const Entry& e : record.entries) ItemText(out, e.item, 0, &e.key, brief);
  for (const std::string& a : record.anomalies) out += Anomaly(a) + "\n";
  return out;
}

}  // namespace cli
