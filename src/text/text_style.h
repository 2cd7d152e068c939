#pragma once
// How the text the tool prints for people looks, chosen once per command: offsets in
// decimal (what the goldens and readers of old outputs expect) or hexadecimal, and
// colour, which only a terminal shows: escape sequences in a file or a pipe are noise
// to whatever reads it. JSON is never styled.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace cli {

enum class ColourWhen { kAuto, kAlways, kNever };

struct TextStyle {
  bool hexOffsets = false;
  bool colour = false;
};

// The style every text renderer uses from now on; plain decimal text until set.
void SetTextStyle(const TextStyle& style);
const TextStyle& CurrentTextStyle();

// Colour for text printed to `to`: always, never, or (auto) when `to` is a terminal,
// NO_COLOR is unset or empty and TERM is not "dumb".
bool ColourFor(ColourWhen when, std::FILE* to);

// An offset as the style shows it: decimal right-aligned in `width` columns, or
// "0x" and hexadecimal digits, as many as `width` leaves room for (more when it needs
// more), so that either fills the same column.
void AppendOffset(std::string& out, std::uint64_t v, std::size_t width);
// An offset in the text of a message or a mark: as AppendOffset shows it, in no column.
std::string OffsetText(std::uint64_t v);
// A heading line (without its newline), bold in colour.
std::string Heading(std::string_view line);
// A line that marks what is not as the driver writes it: "!! WHAT", red in colour.
std::string Anomaly(std::string_view what);

}  // namespace cli
