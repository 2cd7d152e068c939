/*
 * Keeps one process-wide style that the offset, heading and anomaly functions read each time they
 * are called. SetTextStyle therefore has to run before the text is made, and text already made
 * keeps its look. ColourFor only answers whether colour fits a stream; the caller puts the answer
 * into the style.
 */
#include "text/text_style.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "text/hex_text.h"

namespace cli {

namespace {

TextStyle style;

constexpr std::string_view kBold = "\033[1m";
constexpr std::string_view kRed = "\033[31m";
constexpr std::string_view kReset = "\033[0m";

std::string Painted(std::string_view paint, std::string_view text) {
  if (!style.colour) return std::string(text);
  std::string out;
  out.reserve(paint.size() + text.size() + kReset.size());
  ((out += paint) += text) += kReset;
  return out;
}

// A variable's value that is there and not empty.
bool Set(const char* v) { return v && *v; }

}  // namespace

void SetTextStyle(const TextStyle& s) { style = s; }
const TextStyle& CurrentTextStyle() { return style; }

bool ColourFor(ColourWhen when, std::FILE* to) {
  if (when != ColourWhen::kAuto) return when == ColourWhen::kAlways;
  if (!to || !::isatty(::fileno(to)) || Set(std::getenv("NO_COLOR"))) return false;
  const char* term = std::getenv("TERM");
  return !term || std::strcmp(term, "dumb") != 0;
}

void AppendOffset(std::string& out, std::uint64_t v, std::size_t width) {
  if (!style.hexOffsets) {
    AppendDecimal(out, v, width);
    return;
  }
  char digits[16];
  std::size_t n = 0;
  // Digits are collected lowest first and written out backwards. The loop runs once even for 0,
  // which gives "0x0".
  do {
    digits[n++] = "0123456789abcdef"[v & 0xF];
    v >>= 4;
  } while (v != 0);
  out += "0x";
  // The 2 counts the "0x": 0x1a3 in width 8 has n = 3, so three zeros are added, giving
  // "0x0001a3".
  for (std::size_t i = n + 2; i < width; ++i) out += '0';
  while (n > 0) out += digits[--n];
}

std::string OffsetText(std::uint64_t v) {
  std::string out;
  AppendOffset(out, v, 0);
  return out;
}

std::string Heading(std::string_view line) { return Painted(kBold, line); }

std::string Anomaly(std::string_view what) {
  std::string line = "!! ";
  line += what;
  return Painted(kRed, line);
}

}  // namespace cli
