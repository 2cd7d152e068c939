// The JSON renderer of decoded records: every item with its stable name, offset,
// length and value, its fields beneath it under "fields". A record is written
// straight into its text, member by member in the order the library's objects keep
// (sorted by name), laid out as the library dumps: a record's work area has hundreds
// of items, and a tree of them built only to be dumped costs more than the decoding.
// A level below zero lays the value out on one line, as the library's dump(-1) does,
// for JSON Lines: every level beneath it is below zero too.
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "render/render.h"
#include "text/hex_text.h"

namespace cli {

namespace {

void Newline(std::string& out, int level) {
  if (level < 0) return;
  out += '\n';
  out.append(static_cast<std::size_t>(2 * level), ' ');
}

void AppendEscape(std::string& out, char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: {
      char e[6] = {'\\', 'u', '0', '0'};
      AppendHexByte(e + 4, static_cast<std::uint8_t>(c));
      out.append(e, 6);
    }
  }
}

// Printable ASCII that a JSON string holds as it is.
bool Plain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// A string as the library dumps it: printable ASCII as it is, the usual escapes, other
// control characters as \u00xx. Bytes beyond ASCII go to the library, which alone
// decides how bytes that are not UTF-8 are replaced.
void AppendString(std::string& out, std::string_view s) {
  const std::size_t start = out.size();
  out += '"';
  // Runs of printable ASCII go in whole.
  for (std::size_t at = 0; at < s.size();) {
    std::size_t end = at;
    while (end < s.size() && Plain(static_cast<unsigned char>(s[end]))) ++end;
    out.append(s.data() + at, end - at);
    if (end == s.size()) break;
    if (static_cast<unsigned char>(s[end]) >= 0x80) {
      out.resize(start);
      out += nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      return;
    }
    AppendEscape(out, s[end]);
    at = end + 1;
  }
  out += '"';
}

// Bytes as a string of their hex digits, as Hex gives them.
void AppendHexString(std::string& out, std::span<const std::uint8_t> bytes) {
  const std::size_t at = out.size();
  out.resize(at + 2 * bytes.size() + 2);
  char* to = out.data() + at;
  *to++ = '"';
  for (const std::uint8_t b : bytes) to = AppendHexByte(to, b);
  *to = '"';
}

void AppendValue(std::string& out, const nlohmann::json& j, int level);

template <typename Number>
void AppendOptional(std::string& out, const std::optional<Number>& v) {
  if (v)
    AppendDecimal(out, *v);
  else
    out += "null";
}

// A list's elements, each on a line of its own, written by `write` at their level.
template <typename List, typename Write>
void AppendList(std::string& out, const List& list, int level, Write&& write) {
  if (list.empty()) {
    out += "[]";
    return;
  }
  out += '[';
  bool first = true;
  for (const auto& e : list) {
    if (!first) out += ',';
    first = false;
    Newline(out, level + 1);
    write(e, level + 1);
  }
  Newline(out, level);
  out += ']';
}

void AppendArray(std::string& out, const nlohmann::json& j, int level) {
  AppendList(out, j, level, [&](const nlohmann::json& e, int l) { AppendValue(out, e, l); });
}

// A member's name and the separator before its value, on a line of its own.
void AppendName(std::string& out, bool& first, std::string_view name, int level) {
  if (!first) out += ',';
  first = false;
  Newline(out, level);
  AppendString(out, name);
  out += level < 0 ? ":" : ": ";
}

void AppendObject(std::string& out, const nlohmann::json& j, int level) {
  if (j.empty()) {
    out += "{}";
    return;
  }
  out += '{';
  bool first = true;
  for (const auto& [name, value] : j.items()) {
    AppendName(out, first, name, level + 1);
    AppendValue(out, value, level + 1);
  }
  Newline(out, level);
  out += '}';
}

void AppendValue(std::string& out, const nlohmann::json& j, int level) {
  switch (j.type()) {
    case nlohmann::json::value_t::null: out += "null"; return;
    case nlohmann::json::value_t::boolean: out += j.get<bool>() ? "true" : "false"; return;
    case nlohmann::json::value_t::number_unsigned: AppendDecimal(out, j.get<std::uint64_t>()); return;
    case nlohmann::json::value_t::string: AppendString(out, j.get_ref<const std::string&>()); return;
    case nlohmann::json::value_t::array: AppendArray(out, j, level); return;
    case nlohmann::json::value_t::object: AppendObject(out, j, level); return;
    default: out += level < 0 ? JsonLine(j) : NestedJsonText(j, level); return;  // signed and floating numbers, binary
  }
}

void AppendStrings(std::string& out, const std::vector<std::string>& list, int level) {
  AppendList(out, list, level, [&](const std::string& e, int) { AppendString(out, e); });
}

// The members of an object, written in name order: each a name and a writer of its
// value at a given level. The members of `more` (an object), when given, go in among
// them in their places by name.
class ObjectWriter {
 public:
  ObjectWriter(std::string& out, int level, const nlohmann::json* more = nullptr)
      : out_(out), level_(level), more_(more && !more->empty() ? more : nullptr) {
    out_ += '{';
    if (more_) extra_ = more_->cbegin();
  }
  template <typename Write>
  void Member(std::string_view name, Write&& write) {
    ExtrasBefore(name);
    AppendName(out_, first_, name, level_ + 1);
    write(level_ + 1);
  }
  void End() {
    for (; more_ && extra_ != more_->cend(); ++extra_) Extra();
    if (first_) {
      out_ += '}';
      return;
    }
    Newline(out_, level_);
    out_ += '}';
  }

 private:
  void ExtrasBefore(std::string_view name) {
    for (; more_ && extra_ != more_->cend() && extra_.key() < name; ++extra_) Extra();
  }
  void Extra() {
    AppendName(out_, first_, extra_.key(), level_ + 1);
    AppendValue(out_, extra_.value(), level_ + 1);
  }

  std::string& out_;
  int level_;
  bool first_ = true;
  const nlohmann::json* more_;
  nlohmann::json::const_iterator extra_;
};

void AppendItem(std::string& out, const Item& item, int level);

void AppendFields(std::string& out, const std::vector<Item>& children, int level) {
  AppendList(out, children, level, [&](const Item& e, int l) { AppendItem(out, e, l); });
}

// An item's members; an entry (`entry` given) adds its key, shows the length its
// header claims and its data bytes whole.
void AppendItemMembers(ObjectWriter& w, std::string& out, const Item& item, const Entry* entry) {
  w.Member("anomalies", [&](int l) { AppendStrings(out, item.anomalies, l); });
  w.Member("at", [&](int) { AppendOptional(out, item.within); });
  if (entry)
    w.Member("data", [&](int) { AppendHexString(out, entry->data); });
  else if (!item.dump.empty())
    w.Member("data", [&](int) { AppendHexString(out, item.dump); });
  w.Member("fields", [&](int l) { AppendFields(out, item.children, l); });
  if (entry) {
    w.Member("key", [&](int) { AppendDecimal(out, entry->key); });
    w.Member("key_hex", [&](int) { AppendString(out, HexWord(entry->key)); });
  }
  w.Member("label", [&](int) { AppendString(out, item.label); });
  w.Member("length", [&](int) { AppendDecimal(out, entry ? entry->length : item.length); });
  w.Member("name", [&](int) { AppendString(out, item.name); });
  w.Member("note", [&](int) { AppendString(out, item.note); });
  w.Member("offset", [&](int) { AppendDecimal(out, item.offset); });
  w.Member("shown", [&](int) { AppendString(out, item.shown); });
  w.Member("value", [&](int l) { AppendValue(out, item.value, l); });
}

void AppendItem(std::string& out, const Item& item, int level) {
  ObjectWriter w(out, level);
  AppendItemMembers(w, out, item, nullptr);
  w.End();
}

void AppendEntry(std::string& out, const Entry& e, int level, const nlohmann::json* more = nullptr) {
  ObjectWriter w(out, level, more);
  AppendItemMembers(w, out, e.item, &e);
  w.End();
}

void AppendEntries(std::string& out, const std::vector<Entry>& entries, int level) {
  AppendList(out, entries, level, [&](const Entry& e, int l) { AppendEntry(out, e, l); });
}

}  // namespace

void AppendRecordJson(std::string& out, const Record& record, const RecordPlace& place, const nlohmann::json& more,
                      int level) {
  ObjectWriter w(out, level, &more);
  w.Member("anomalies", [&](int l) { AppendStrings(out, record.anomalies, l); });
  w.Member("entries", [&](int l) { AppendEntries(out, record.entries, l); });
  w.Member("index", [&](int) { AppendDecimal(out, place.index); });
  w.Member("length", [&](int) { AppendDecimal(out, record.length); });
  w.Member("log_offset", [&](int) { AppendOptional(out, place.logOffset); });
  w.Member("sound", [&](int) { out += record.Sound() ? "true" : "false"; });
  w.Member("timestamp", [&](int) {
    if (record.timestamp)
      AppendString(out, *record.timestamp);
    else
      out += "null";
  });
  w.End();
}

void AppendEntryJson(std::string& out, const Entry& entry, const nlohmann::json& more, int level) {
  AppendEntry(out, entry, level, &more);
}

std::string RecordJsonText(const Record& record, const RecordPlace& place, const nlohmann::json& more) {
  std::string out;
  AppendRecordJson(out, record, place, more, 0);
  return out + "\n";
}

std::string DocumentJsonText(const nlohmann::json& members, std::string_view name, const Record* record,
                             const RecordPlace& place, const nlohmann::json& recordMembers) {
  std::string out;
  ObjectWriter w(out, 0, &members);
  w.Member(name, [&](int l) {
    if (record)
      AppendRecordJson(out, *record, place, recordMembers, l);
    else
      out += "null";
  });
  w.End();
  return out + "\n";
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
