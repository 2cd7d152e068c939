/*
 * Turns JSON text into a document and then reads checked values out of it, throwing an InputError
 * at the first problem found. ParseJson looks for NUL bytes, then feeds the parser's events to a
 * DocumentBuilder, whose stack of open containers both builds the tree and yields the path for a
 * message. The Node methods work on the finished tree: ExpectObject, Field, Required and Elements
 * walk down, extending the path at each step, and Number, Text, Hex, Far and Clock convert a
 * single value. Nodes point into the document without copying it, so it must outlive them and stay
 * unchanged.
 */
#include "probe/json_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "text/standard_stream.h"

namespace cli {

// The index counts from zero, and an empty parent adds nothing: the third element of "a" is
// "a[2]", that of a top-level array "[2]".
std::string ElementPath(const std::string& parent, std::size_t index) {
  return parent + "[" + std::to_string(index) + "]";
}

namespace {

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Takes only a character that has passed a digit check: anything else would give a meaningless
// number. 'c' and 'C' both give 2 + 10 = 12.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

// Without padding: 255 gives "0xFF". The longest result, "0xFFFFFFFF", takes 11 of the 16 bytes
// with its NUL.
std::string Hex4(std::uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%X", v);
  return b;
}

// Unquoted, for names and the parser's words: escaped, and cut after kShownMost bytes.
std::string CutEscaped(std::string_view s) {
  // Cut before escaping, so that the limit counts bytes of the input and no escape sequence is
  // split.
  return s.size() > kShownMost ? Escaped(s.substr(0, kShownMost), false) + "..." : Escaped(s, false);
}

// Builds the document from the parser's events, knowing at each event where in the
// file it is: one frame per open object or array (its container and, for an object,
// the field being read), so that a path costs what the depth costs and is spelt only
// when a problem is told. Refuses a field an object already has (the JSON library
// would keep only the last one) and nesting deeper than kMostJsonDepth.
class DocumentBuilder {
 public:
  using Json = nlohmann::json;

  // Keeps a reference to the text, which Where reads, so the text must outlive the builder.
  explicit DocumentBuilder(const std::string& text) : text_(text) {}
  Json Take() { return std::move(root_); }

  // Each handler returns true to keep the parser going; a problem leaves as an exception, never as
  // false.
  bool null() { return Put(nullptr); }
  bool boolean(bool v) { return Put(v); }
  bool number_integer(Json::number_integer_t v) { return Put(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return Put(v); }
  bool number_float(Json::number_float_t v, const std::string&) { return Put(v); }
  bool string(std::string& v) { return Put(std::move(v)); }
  bool binary(Json::binary_t& v) { return Put(Json::binary(std::move(v))); }
  bool start_object(std::size_t) { return Open(Json::object()); }
  bool start_array(std::size_t) { return Open(Json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(std::string& name) {
    Frame& f = frames_.back();
    // A field enters its object with its value, which precedes the next key, so an earlier field
    // of the same name is already there. The name is passed on because f.key still holds the
    // previous field.
    if (f.container->contains(name)) throw InputError(PathOfNext(name), "field given twice");
    f.key = name;
    return true;
  }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::json::exception& e) {
    // Error 406 is the library's number overflow. The number has not been placed yet, so
    // PathOfNext names exactly its position; other errors are told by line and column.
    if (e.id == 406) throw InputError(PathOfNext(), Cut(token) + " is too large a number to read");
    throw InputError("", "not valid JSON at " + Where(position) + ": " + ParserWords(e.what()));
  }

 private:
  struct Frame {
    // Stays valid while the frame is open: the container around it takes no further value until
    // this one closes, so its storage does not move.
    Json* container;
    std::string key;  // of an object: the field whose value comes next
  };

  bool Put(Json v) {
    Place(std::move(v));
    return true;
  }
  // Returns the value's address in its final place, which Open needs for the new frame.
  Json* Place(Json v) {
    if (frames_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Frame& f = frames_.back();
    if (f.container->is_array()) {
      f.container->push_back(std::move(v));
      return &f.container->back();
    }
    return &((*f.container)[f.key] = std::move(v));
  }
  bool Open(Json empty) {
    // Tested before anything is placed: with kMostJsonDepth containers open, the next one is
    // refused and the path names it.
    if (frames_.size() >= kMostJsonDepth)
      throw InputError(PathOfNext(), "nested deeper than " + std::to_string(kMostJsonDepth) + " levels");
    // Place must run before the push, since it takes the last frame for the parent.
    Json* container = Place(std::move(empty));
    frames_.push_back({container, {}});
    return true;
  }
  bool Close() {
    frames_.pop_back();
    return true;
  }

  // The path of the value the parser reads next, or of field `name` of the innermost
  // object; each open container is the last thing placed in the one around it.
  std::string PathOfNext(const std::optional<std::string>& name = std::nullopt) const {
    // For {"a":[1,{"b": the outer object gives "a", the array already holds two elements and gives
    // index 2 - 1 = 1, and the inner object gives "b": "a[1].b". An innermost array gives its
    // size, the index of the element still to come.
    std::string path;
    for (std::size_t i = 0; i < frames_.size(); ++i) {
      const Frame& f = frames_[i];
      const bool innermost = i + 1 == frames_.size();
      if (f.container->is_array()) {
        path = ElementPath(path, f.container->size() - (innermost ? 0 : 1));
      } else {
        path = ChildPath(path, innermost && name ? *name : f.key);
      }
    }
    return path;
  }
  // Line and column of a byte position the parser reports.
  std::string Where(std::size_t position) const {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i + 1 < position && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
  }
  // The parser's own words on what is wrong, without its position, with the text it
  // last read cut and its bytes made printable.
  static std::string ParserWords(std::string what) {
    // Drops everything up to the colon after the column number; without that pattern the message
    // is kept whole.
    const auto at = what.find("column ");
    const auto colon = at == std::string::npos ? std::string::npos : what.find(": ", at);
    if (colon != std::string::npos) what = what.substr(colon + 2);
    const std::string lastRead = "last read: '";
    const auto read = what.find(lastRead);
    if (read == std::string::npos) return Printable(what);
    std::string token = what.substr(read + lastRead.size());
    // The closing quote comes off before the cut and is put back after it, so that a shortened
    // token still ends in one.
    if (!token.empty() && token.back() == '\'') token.pop_back();
    return Printable(what.substr(0, read)) + lastRead + Cut(token) + "'";
  }
  static std::string Printable(const std::string& s) { return Escaped(s, false); }
  static std::string Cut(const std::string& s) { return CutEscaped(s); }

  const std::string& text_;
  Json root_;
  std::vector<Frame> frames_;
};

}  // namespace

std::string ChildPath(const std::string& parent, const std::string& field) {
  const std::string name = CutEscaped(field);
  return parent.empty() ? name : parent + "." + name;
}

nlohmann::json ParseJson(const std::string& text) {
  // The parser would take a NUL for the end of the text and never say so.
  if (const auto nul = text.find('\0'); nul != std::string::npos)
    throw InputError("", "holds a NUL byte at offset " + std::to_string(nul));
  // A local builder is enough: the text outlives it, and Take moves the document out.
  DocumentBuilder builder(text);
  try {
    // The result needs no test, as no handler returns false.
    nlohmann::json::sax_parse(text, &builder);
  } catch (const nlohmann::json::exception& e) {
    throw InputError("", std::string("cannot be read as JSON: ") + Shown(e.what()));
  }
  return builder.Take();
}

void Node::Fail(const std::string& problem) const { throw InputError(path_.empty() ? "(top level)" : path_, problem); }

std::string Node::Describe() const {
  // A string goes through Shown rather than dump, so its own bytes are shown, not their JSON
  // escapes.
  if (value_->is_string()) return Shown(value_->get<std::string>());
  // Every byte of an ASCII dump is printable; only its length needs a bound.
  const std::string dump = value_->dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  return dump.size() > kShownMost ? dump.substr(0, kShownMost) + "..." : dump;
}

void Node::ExpectObject(std::initializer_list<const char*> allowed) const {
  if (!value_->is_object()) Fail("expected an object, found " + Describe());
  for (const auto& [key, v] : value_->items()) {
    bool known = false;
    // Compares contents, as key is a std::string. A missing field passes here; Required is what
    // insists on one.
    for (const char* a : allowed) known = known || key == a;
    if (!known) {
      std::string list;
      for (const char* a : allowed) list += std::string(list.empty() ? "" : ", ") + a;
      throw InputError(ChildPath(path_, key), "unknown field (known here: " + list + ")");
    }
  }
}

// A field holding null counts as present. A value that is no object has no fields, so Required
// calls its field missing.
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
  // Checked before any Node or path is built, so an oversized array costs only the message.
  if (value_->size() > most)
    Fail(std::to_string(value_->size()) + " elements, at most " + std::to_string(most) + " may be given");
  std::vector<Node> out;
  for (std::size_t i = 0; i < value_->size(); ++i) out.emplace_back((*value_)[i], ElementPath(path_, i));
  return out;
}

std::uint32_t Node::Number(std::uint32_t least, std::uint32_t most, const char* belowWhy) const {
  const nlohmann::json& v = *value_;
  std::uint64_t n = 0;
  bool hex = false;
  // Does not return, since Fail throws. It captures hex by reference, so the upper bound is told
  // in the base the value was written in.
  const auto outOfRange = [&](bool below) {
    const std::string range = std::to_string(least) + " to " + (hex ? Hex4(most) : std::to_string(most));
    Fail(Describe() + " is out of range (" + range + ")" + (below && belowWhy ? std::string(": ") + belowWhy : ""));
  };
  // Must come before the next test, because the library counts unsigned numbers as integers too.
  // What is left for that branch is a number written with a minus sign.
  if (v.is_number_unsigned()) {
    n = v.get<std::uint64_t>();
  } else if (v.is_number_integer()) {
    outOfRange(true);
  } else if (v.is_number_float()) {
    // A whole number beyond 64 bits reaches here as a double.
    const double d = v.get<double>();
    // Both paths refuse the value and differ only in the message: with most 65535, 1e20 is told as
    // out of range, 2.5 as not whole.
    if (d == std::floor(d) && (d < least || d > most)) outOfRange(d < least);
    Fail(Describe() + " is not a whole number");
  } else if (v.is_string()) {
    const std::string s = v.get<std::string>();
    // A bare "0x" is not taken as hexadecimal and then fails on its x as a decimal digit.
    hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    const std::string digits = hex ? s.substr(2) : s;
    bool ok = !digits.empty() && digits.size() <= 16;
    for (char c : digits) ok = ok && (hex ? IsHexDigit(c) : std::isdigit(static_cast<unsigned char>(c)) != 0);
    if (!ok) Fail(Shown(s) + " is not a number (decimal digits, or hexadecimal digits after 0x)");
    for (char c : digits) {
      n = n * (hex ? 16 : 10) + static_cast<std::uint64_t>(HexValue(c));
      // Stopping here keeps n from overflowing 64 bits, and a value this large already exceeds any
      // `most`. "0x1F" runs 1, then 1 * 16 + 15 = 31.
      if (n > 0xFFFFFFFFull) break;
    }
  } else {
    Fail("expected a number, found " + Describe());
  }
  if (n < least || n > most) outOfRange(n < least);
  return static_cast<std::uint32_t>(n);
}

std::string Node::Text() const {
  if (!value_->is_string()) Fail("expected a string, found " + Describe());
  std::string s = value_->get<std::string>();
  if (s.find('\0') != std::string::npos) Fail("holds a NUL character; a text ends at its NUL");
  return s;
}

// An empty or blank string gives no bytes. "0A ff" gives 0x0A and 0xFF, but "0 A" fails, as a
// space may not split a pair.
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
      Fail("character " + std::to_string(i + 1) + " (" + Shown(s.substr(i, 1)) + ") is not a hexadecimal digit");
    if (i + 1 >= s.size() || !IsHexDigit(s[i + 1]))
      Fail("the hexadecimal digit at character " + std::to_string(i + 1) + " has no partner: bytes are digit pairs");
    out.push_back(static_cast<std::uint8_t>(HexValue(s[i]) << 4 | HexValue(s[i + 1])));
    i += 2;
  }
  return out;
}

platform::FarPtr Node::Far() const {
  if (value_->is_null()) return {};
  const std::string problem =
      " is not a far pointer (\"SSSS:OOOO\", selector first, four hexadecimal digits each; or null)";
  if (!value_->is_string()) Fail(Describe() + problem);
  const std::string s = value_->get<std::string>();
  bool ok = s.size() == 9 && s[4] == ':';
  for (std::size_t i = 0; ok && i < 9; ++i) ok = i == 4 || IsHexDigit(s[i]);
  if (!ok) Fail(Shown(s) + problem);
  // Four digits fill the 16 bits exactly, so nothing is shifted out.
  auto word = [&](std::size_t at) {
    std::uint16_t w = 0;
    for (std::size_t i = at; i < at + 4; ++i) w = static_cast<std::uint16_t>(w << 4 | HexValue(s[i]));
    return w;
  };
  // The offset is passed first although the text has it last: "0028:1A00" gives offset 0x1A00 and
  // selector 0x0028.
  return platform::FarPtr{word(5), word(0)};
}

platform::DateTime Node::Clock() const {
  const std::string problem = " is not a date and time (\"YYYY-MM-DDTHH:MM:SS\", optionally with \".hh\" hundredths)";
  if (!value_->is_string()) Fail(Describe() + problem);
  const std::string s = value_->get<std::string>();
  // Any length but 19 is held against the longer shape, so the size test then refuses all but 22.
  const std::string shape = s.size() == 19 ? "dddd-dd-ddTdd:dd:dd" : "dddd-dd-ddTdd:dd:dd.dd";
  bool ok = s.size() == shape.size();
  for (std::size_t i = 0; ok && i < s.size(); ++i)
    ok = shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(s[i])) != 0 : s[i] == shape[i];
  if (!ok) Fail(Shown(s) + problem);
  // The shape check has left only digits in these places, so std::stoi cannot fail.
  auto num = [&](std::size_t at, std::size_t n) { return std::stoi(s.substr(at, n)); };
  platform::DateTime t;
  const int year = num(0, 4), month = num(5, 2), day = num(8, 2);
  const int hour = num(11, 2), minute = num(14, 2), second = num(17, 2), hundredths = s.size() > 19 ? num(20, 2) : 0;
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month is tested before it indexes kDays. The table gives February 29 days and other years
  // are held to 28, so 2000-02-29 passes and 1900-02-29 does not.
  const bool dateOk = year >= 1 && month >= 1 && month <= 12 && day >= 1 &&
                      day <= (month == 2 && !leap ? 28 : kDays[month - 1]);
  if (!dateOk) Fail(Shown(s) + " is not a date of the calendar");
  if (hour > 23 || minute > 59 || second > 59) Fail(Shown(s) + " is not a time of day");
  // The casts lose nothing: a year has four digits, at most 9999, and every other field at most
  // two.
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
