#include "cli/render.h"

#include <cstdio>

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

void Dump(std::string& out, const std::string& lead, const std::string& indent, const std::vector<std::uint8_t>& bytes,
          bool ebcdic) {
  const int width = bytes.size() > 0x10000 ? 8 : 4;
  std::string previous;
  bool squeezing = false;
  for (std::size_t at = 0; at < bytes.size(); at += 16) {
    const std::size_t n = std::min<std::size_t>(16, bytes.size() - at);
    std::string hex, chars;
    for (std::size_t i = 0; i < 16; ++i) {
      char b[4];
      if (i < n) std::snprintf(b, sizeof b, "%02x ", bytes[at + i]);
      hex += i < n ? b : "   ";
      if (i == 7) hex += ' ';
      if (i < n) {
        const std::uint8_t c = ebcdic ? support::EbcdicTable[bytes[at + i]] : bytes[at + i];
        chars += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
      }
    }
    const std::string body = hex + "|" + chars + "|" + (ebcdic ? " EBCDIC" : "");
    const bool last = at + 16 >= bytes.size();
    if (body == previous && !last) {
      if (!squeezing) out += lead + Blank() + indent + "*\n";
      squeezing = true;
      continue;
    }
    squeezing = false;
    previous = body;
    char off[32];
    std::snprintf(off, sizeof off, "%0*zx  ", width, at);
    out += lead + Blank() + indent + off + body + "\n";
  }
}

void ItemText(std::string& out, const Item& item, int level, bool isEntry, std::uint32_t key, bool brief,
              const std::string& lead) {
  const std::string indent(static_cast<std::size_t>(2 * level), ' ');
  std::string line = lead + Columns(item.offset, item.length) + indent;
  if (isEntry) {
    char k[16];
    std::snprintf(k, sizeof k, "0x%04x ", key);
    line += k;
  } else if (item.within) {
    line += "+" + std::to_string(*item.within) + " ";
  }
  line += item.label;
  if (!item.shown.empty()) line += ": " + item.shown;
  if (!item.note.empty()) line += " [" + item.note + "]";
  out += line + "\n";
  for (const std::string& a : item.anomalies) out += lead + Blank() + indent + "!! " + a + "\n";
  if (brief) return;
  if (!item.dump.empty()) Dump(out, lead, indent + "  ", item.dump, item.ebcdic);
  for (const Item& c : item.children) ItemText(out, c, level + 1, false, 0, false, lead);
}

nlohmann::json ItemJson(const Item& item) {
  nlohmann::json fields = nlohmann::json::array();
  for (const Item& c : item.children) fields.push_back(ItemJson(c));
  nlohmann::json j = {{"name", item.name},
                      {"label", item.label},
                      {"offset", item.offset},
                      {"length", item.length},
                      {"at", item.within ? nlohmann::json(*item.within) : nlohmann::json()},
                      {"shown", item.shown},
                      {"value", item.value},
                      {"note", item.note},
                      {"fields", fields},
                      {"anomalies", item.anomalies}};
  if (!item.dump.empty()) j["data"] = Hex(item.dump);
  return j;
}

}  // namespace

std::string RecordText(const Record& record, bool brief, const std::string& title) {
  const std::string lead;
  std::string out = title + ": " + std::to_string(record.length) + " bytes, " + std::to_string(record.entries.size()) +
                    (record.entries.size() == 1 ? " entry" : " entries") + "\n";
  if (!record.entries.empty()) out += lead + "offset length  key\n";
  for (const Entry& e : record.entries) ItemText(out, e.item, 0, true, e.key, brief, lead);
  for (const std::string& a : record.anomalies) out += lead + "!! " + a + "\n";
  return out;
}

nlohmann::json EntryJson(const Entry& e) {
  nlohmann::json j = ItemJson(e.item);
  j["key"] = e.key;
  char k[16];
  std::snprintf(k, sizeof k, "0x%04x", e.key);
  j["key_hex"] = k;
  j["length"] = e.length;
  j["data"] = Hex(e.data);
  return j;
}

nlohmann::json RecordJson(const Record& record) {
  nlohmann::json entries = nlohmann::json::array();
  for (const Entry& e : record.entries) entries.push_back(EntryJson(e));
  return {{"length", record.length}, {"entries", entries}, {"anomalies", record.anomalies}, {"sound", record.Sound()}};
}

std::string JsonText(const nlohmann::json& j) {
  return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace cli
