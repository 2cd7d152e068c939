// The JSON renderer of decoded records: every item with its stable name, offset,
// length and value, its fields beneath it under "fields".
#include <cstdio>

#include "cli/render.h"

namespace cli {

namespace {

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

}  // namespace

nlohmann::json RecordJson(const Record& record) {
  nlohmann::json entries = nlohmann::json::array();
  for (const Entry& e : record.entries) entries.push_back(EntryJson(e));
  return {{"length", record.length}, {"entries", entries}, {"anomalies", record.anomalies}, {"sound", record.Sound()}};
}

std::string JsonText(const nlohmann::json& j) { return NestedJsonText(j, 0) + "\n"; }

std::string NestedJsonText(const nlohmann::json& j, int depth) {
  const std::string text = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\n') out += indent;  // strings carry their newlines escaped, so every one is the layout's
  }
  return out;
}

std::string JsonLine(const nlohmann::json& j) {
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace cli
