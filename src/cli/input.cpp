#include "cli/input.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace cli {

InputError::InputError(std::string path, std::string problem)
    : std::runtime_error(path.empty() ? problem : path + ": " + problem),
      path_(std::move(path)),
      problem_(std::move(problem)) {}

std::string InputError::Line(const std::string& file) const {
  return file + ": " + (path_.empty() ? "" : path_ + ": ") + problem_;
}

std::string ChildPath(const std::string& parent, const std::string& field) {
  return parent.empty() ? field : parent + "." + field;
}

std::string ElementPath(const std::string& parent, std::size_t index) {
  return parent + "[" + std::to_string(index) + "]";
}

namespace {

// Follows the parser's events to know the path of each value, and refuses a field
// that an object already has: the JSON library would keep only the last one.
class PathTracker {
 public:
  bool operator()(int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    switch (event) {
      case Event::object_start:
      case Event::array_start:
        frames_.push_back({event == Event::array_start, 0, {}, Here()});
        break;
      case Event::key: {
        const std::string key = parsed.get<std::string>();
        Frame& f = frames_.back();
        if (!f.keys.insert(key).second) throw InputError(ChildPath(f.path, key), "field given twice");
        key_ = key;
        break;
      }
      case Event::object_end:
      case Event::array_end:
        frames_.pop_back();
        Done();
        break;
      case Event::value:
        Done();
        break;
    }
    return true;
  }

 private:
  struct Frame {
    bool array;
    std::size_t index;
    std::set<std::string> keys;
    std::string path;
  };
  std::string Here() const {
    if (frames_.empty()) return "";
    const Frame& f = frames_.back();
    return f.array ? ElementPath(f.path, f.index) : ChildPath(f.path, key_);
  }
  void Done() {
    if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
  }

  std::vector<Frame> frames_;
  std::string key_;
};

std::string Quoted(const std::string& s) { return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

std::string Hex4(std::uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%X", v);
  return b;
}

}  // namespace

nlohmann::json ParseJson(const std::string& text) {
  try {
    return nlohmann::json::parse(text, PathTracker{});
  } catch (const nlohmann::json::parse_error& e) {
    // Say where, in lines and columns, and keep the parser's own words on what.
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    std::string what = e.what();
    const auto at = what.find("column ");
    const auto colon = at == std::string::npos ? std::string::npos : what.find(": ", at);
    if (colon != std::string::npos) what = what.substr(colon + 2);
    throw InputError("", "not valid JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                             what);
  }
}

std::string ReadFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw InputError("", std::string("cannot be read: ") + std::strerror(errno));
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) throw InputError("", "cannot be read");
  return s.str();
}

void Node::Fail(const std::string& problem) const { throw InputError(path_.empty() ? "(top level)" : path_, problem); }

std::string Node::Describe() const {
  return value_->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Node::ExpectObject(std::initializer_list<const char*> allowed) const {
  if (!value_->is_object()) Fail("expected an object, found " + Describe());
  for (const auto& [key, v] : value_->items()) {
    bool known = false;
    for (const char* a : allowed) known = known || key == a;
    if (!known) {
      std::string list;
      for (const char* a : allowed) list += std::string(list.empty() ? "" : ", ") + a;
      throw InputError(ChildPath(path_, key), "unknown field (known here: " + list + ")");
    }
  }
}

bool Node::Has(const char* name) const { return value_->is_object() && value_->contains(name); }

std::optional<Node> Node::Field(const char* name) const {
  if (!Has(name)) return std::nullopt;
  return Node(value_->at(name), ChildPath(path_, name));
}

Node Node::Required(const char* name) const {
  if (!Has(name)) Fail(std::string("field \"") + name + "\" is missing");
  return Node(value_->at(name), ChildPath(path_, name));
}

std::vector<Node> Node::Elements(std::size_t most) const {
  if (!value_->is_array()) Fail("expected an array, found " + Describe());
  if (value_->size() > most)
    Fail(std::to_string(value_->size()) + " elements, at most " + std::to_string(most) + " may be given");
  std::vector<Node> out;
  for (std::size_t i = 0; i < value_->size(); ++i) out.emplace_back((*value_)[i], ElementPath(path_, i));
  return out;
}

std::uint32_t Node::Number(std::uint32_t most) const {
  const nlohmann::json& v = *value_;
  std::uint64_t n = 0;
  bool hex = false;
  if (v.is_number_unsigned()) {
    n = v.get<std::uint64_t>();
  } else if (v.is_number_integer()) {
    Fail(Describe() + " is out of range (0 to " + std::to_string(most) + ")");
  } else if (v.is_number_float()) {
    Fail(Describe() + " is not a whole number");
  } else if (v.is_string()) {
    const std::string s = v.get<std::string>();
    hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    const std::string digits = hex ? s.substr(2) : s;
    bool ok = !digits.empty() && digits.size() <= 16;
    for (char c : digits) ok = ok && (hex ? IsHexDigit(c) : std::isdigit(static_cast<unsigned char>(c)) != 0);
    if (!ok) Fail(Quoted(s) + " is not a number (decimal digits, or hexadecimal digits after 0x)");
    for (char c : digits) {
      n = n * (hex ? 16 : 10) + static_cast<std::uint64_t>(HexValue(c));
      if (n > 0xFFFFFFFFull) break;
    }
  } else {
    Fail("expected a number, found " + Describe());
  }
  if (n > most) Fail(Describe() + " is out of range (0 to " + (hex ? Hex4(most) : std::to_string(most)) + ")");
  return static_cast<std::uint32_t>(n);
}

std::string Node::Text() const {
  if (!value_->is_string()) Fail("expected a string, found " + Describe());
  std::string s = value_->get<std::string>();
  if (s.find('\0') != std::string::npos) Fail("holds a NUL character; a text ends at its NUL");
  return s;
}

std::vector<std::uint8_t> Node::Hex() const {
  if (!value_->is_string()) Fail("expected a string of hexadecimal bytes, found " + Describe());
  const std::string s = value_->get<std::string>();
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < s.size();) {
    if (std::isspace(static_cast<unsigned char>(s[i]))) {
      ++i;
      continue;
    }
    if (!IsHexDigit(s[i]))
      Fail("character " + std::to_string(i + 1) + " (" + Quoted(s.substr(i, 1)) + ") is not a hexadecimal digit");
    if (i + 1 >= s.size() || !IsHexDigit(s[i + 1]))
      Fail("the hexadecimal digit at character " + std::to_string(i + 1) + " has no partner: bytes are digit pairs");
    out.push_back(static_cast<std::uint8_t>(HexValue(s[i]) << 4 | HexValue(s[i + 1])));
    i += 2;
  }
  return out;
}

platform::FarPtr Node::Far() const {
  if (value_->is_null()) return {};
  const std::string problem = " is not a far pointer (\"SSSS:OOOO\", selector first, four hexadecimal digits each; or null)";
  if (!value_->is_string()) Fail(Describe() + problem);
  const std::string s = value_->get<std::string>();
  bool ok = s.size() == 9 && s[4] == ':';
  for (std::size_t i = 0; ok && i < 9; ++i) ok = i == 4 || IsHexDigit(s[i]);
  if (!ok) Fail(Quoted(s) + problem);
  auto word = [&](std::size_t at) {
    std::uint16_t w = 0;
    for (std::size_t i = at; i < at + 4; ++i) w = static_cast<std::uint16_t>(w << 4 | HexValue(s[i]));
    return w;
  };
  return platform::FarPtr{word(5), word(0)};
}

platform::DateTime Node::Clock() const {
  const std::string problem = " is not a date and time (\"YYYY-MM-DDTHH:MM:SS\", optionally with \".hh\" hundredths)";
  if (!value_->is_string()) Fail(Describe() + problem);
  const std::string s = value_->get<std::string>();
  const std::string shape = s.size() == 19 ? "dddd-dd-ddTdd:dd:dd" : "dddd-dd-ddTdd:dd:dd.dd";
  bool ok = s.size() == shape.size();
  for (std::size_t i = 0; ok && i < s.size(); ++i)
    ok = shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(s[i])) != 0 : s[i] == shape[i];
  if (!ok) Fail(Quoted(s) + problem);
  auto num = [&](std::size_t at, std::size_t n) { return std::stoi(s.substr(at, n)); };
  platform::DateTime t;
  const int year = num(0, 4), month = num(5, 2), day = num(8, 2);
  const int hour = num(11, 2), minute = num(14, 2), second = num(17, 2), hundredths = s.size() > 19 ? num(20, 2) : 0;
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const bool dateOk = year >= 1 && month >= 1 && month <= 12 && day >= 1 &&
                      day <= (month == 2 && !leap ? 28 : kDays[month - 1]);
  if (!dateOk) Fail(Quoted(s) + " is not a date of the calendar");
  if (hour > 23 || minute > 59 || second > 59) Fail(Quoted(s) + " is not a time of day");
  t.year = static_cast<std::uint16_t>(year);
  t.month = static_cast<std::uint8_t>(month);
  t.day = static_cast<std::uint8_t>(day);
  t.hour = static_cast<std::uint8_t>(hour);
  t.minute = static_cast<std::uint8_t>(minute);
  t.second = static_cast<std::uint8_t>(second);
  t.hundredths = static_cast<std::uint8_t>(hundredths);
  return t;
}

}  // namespace cli
