#include "text/input_kind.h"

#include <algorithm>

namespace cli {

namespace {

// JSON past its first bytes is judged by the parser; this many tell its kind.
constexpr std::size_t kJudged = 4096;

bool WhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

bool LooksLikeLog(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= sizeof kLogMagic &&
         std::equal(std::begin(kLogMagic), std::end(kLogMagic), bytes.begin(),
                    [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

bool LooksLikeJson(std::string_view head) {
  head = head.substr(0, kJudged);
  const std::size_t first = head.find_first_not_of(" \t\n\r");
  if (first == std::string_view::npos || (head[first] != '{' && head[first] != '[')) return false;
  return std::none_of(head.begin(), head.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && !WhiteSpace(c)) || byte == 0x7f;
  });
}

std::optional<std::string> WrongKind(std::string_view head, InputKind expects, const char* kind) {
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(head.data()), head.size());
  if (expects == InputKind::kJson && LooksLikeLog(bytes))
    return std::string("is a record log, not ") + kind + ": 'qordd decode' or 'qordd view' takes it";
  if (expects == InputKind::kRecord && LooksLikeJson(head))
    return "is JSON (a probe or scenario file), not a record or a record log: 'qordd format' or 'qordd run' takes it";
  return std::nullopt;
}

}  // namespace cli
