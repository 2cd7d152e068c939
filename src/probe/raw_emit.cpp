/*
 * Writes a ProbeImage as the JSON text of a raw image probe file, joining strings by hand so that
 * the layout stays readable. RawImageText writes the root and the call, SegmentText writes each
 * segment, and Pieces cuts a segment's flat bytes into byte runs and fills. Field names and access
 * names must match what ParseRawImage accepts, or the output cannot be read back.
 */
#include "probe/raw_emit.h"

#include <algorithm>
#include <cstdio>

#include "text/hex_text.h"

namespace cli {

namespace {

// Nothing is escaped, which is enough for the numbers and fixed names passed here.
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The qualified name reaches the two-argument function in cli; an unqualified call would find only
// this one.
std::string FarText(platform::FarPtr p) { return Quoted(cli::FarText(p.selector, p.offset)); }

// The quotes are part of the format, so the caller adds none.
std::string ClockText(const platform::DateTime& t) {
  char b[40];
  std::snprintf(b, sizeof b, "\"%04u-%02u-%02uT%02u:%02u:%02u.%02u\"", t.year, t.month, t.day, t.hour, t.minute,
                t.second, t.hundredths);
  return b;
}

// These names must stay the ones ParseAccess looks up.
const char* AccessName(Access a) {
  switch (a) {
    case Access::Data: return "data";
    case Access::ReadOnly: return "readonly";
    case Access::Code: return "code";
    case Access::ExecOnly: return "execonly";
    case Access::System: return "system";
  }
  return "data";
}

using Bytes = std::vector<std::uint8_t>;

// For an offset inside the data the result is at least 1, so the loop in Pieces always moves on.
std::size_t RunAt(const Bytes& d, std::size_t at) {
  std::size_t end = at;
  while (end < d.size() && d[end] == d[at]) ++end;
  return end - at;
}

std::string PieceText(const Bytes& d, std::size_t from, std::size_t to) {
  const std::string hex = Hex(std::span(d).subspan(from, to - from), " ");
  return R"({ "at": )" + Quoted(HexWordUpper(static_cast<std::uint32_t>(from))) + R"(, "bytes": ")" + hex + "\" }";
}

// The pieces of one segment's data, each on a line of its own.
std::vector<std::string> Pieces(const Bytes& d) {
  std::vector<std::string> out;
  std::size_t start = 0;  // where the bytes piece being gathered begins
  // A stretch that is empty or all zeros gives no piece, as the reader supplies zeros there
  // anyway.
  const auto close = [&](std::size_t end) {
    const auto from = d.begin() + static_cast<std::ptrdiff_t>(start), to = d.begin() + static_cast<std::ptrdiff_t>(end);
    if (std::any_of(from, to, [](std::uint8_t b) { return b != 0; })) out.push_back(PieceText(d, start, end));
  };
  for (std::size_t i = 0; i < d.size();) {
    const std::size_t run = RunAt(d, i);
    // Zeros at the end are dropped however few they are; the limit, written separately, keeps the
    // segment's size.
    if (d[i] == 0 && (run >= kZeroRunLeftOut || i + run == d.size())) {
      // A zero run from 5 up to 25 makes the next piece start at 24. A lone final zero at 5 would
      // round down to 4 and repeat byte 4 in the last piece; the max keeps the start at 5.
      close(i);
      // The next piece begins at a multiple of 4, as the far pointers of a block at
      // the start of a segment do, so that none of them is cut.
      start = std::max(i, (i + run) & ~std::size_t{3});
      i += run;
    } else if (d[i] != 0 && run >= kFillRun) {
      // The bytes gathered so far go out first, which keeps the pieces in the order of their
      // offsets.
      close(i);
      char b[8];
      std::snprintf(b, sizeof b, "0x%02X", d[i]);
      out.push_back(R"({ "at": )" + Quoted(HexWordUpper(static_cast<std::uint32_t>(i))) + R"(, "fill": ")" + b +
                    R"(", "count": )" + std::to_string(run) + " }");
      // Both positions move past the fill, so its bytes do not appear again in the next piece.
      start = i += run;
    } else {
      // `start` stays where it is, so a short run joins the bytes being gathered.
      i += run;
    }
  }
  close(d.size());
  return out;
}

std::string SegmentText(const SegmentImage& s) {
  std::string t = "    {\n";
  t += "      \"selector\": " + Quoted(HexWordUpper(s.selector)) + ",\n";
  t += "      \"limit\": " + Quoted(HexWordUpper(s.limit)) + ",\n";
  t += "      \"access\": " + Quoted(AccessName(s.access)) + ",\n";
  t += "      \"dpl\": " + std::to_string(s.dpl);
  // Bytes() expands fills, so the cut may differ from the pieces the file gave while the contents
  // are the same.
  const std::vector<std::string> pieces = Pieces(s.Bytes());
  if (!pieces.empty()) {
    t += ",\n      \"data\": [\n";
    for (std::size_t i = 0; i < pieces.size(); ++i)
      t += "        " + pieces[i] + (i + 1 < pieces.size() ? ",\n" : "\n");
    t += "      ]";
  }
  return t + "\n    }";
}

}  // namespace

std::string RawImageText(const ProbeImage& image) {
  std::string t = "{\n";
  t += "  \"schema_version\": 1,\n";
  t += "  \"form\": " + Quoted(kRawImageForm) + ",\n";
  if (image.clock) t += "  \"clock\": " + ClockText(*image.clock) + ",\n";
  t += "  \"segments\": [\n";
  for (std::size_t i = 0; i < image.segments.size(); ++i)
    t += SegmentText(image.segments[i]) + (i + 1 < image.segments.size() ? ",\n" : "\n");
  t += "  ],\n";
  t += "  \"call\": {\n";
  t += "    \"function\": " + std::to_string(image.function) + ",\n";
  char number[16];
  std::snprintf(number, sizeof number, "0x%X", image.number);
  t += "    \"number\": " + Quoted(number) + ",\n";
  t += "    \"probe\": " + FarText(image.probe);
  // No status pointer: the tool provides the SubmitStatus, as it did for this image.
  if (image.status)
    t += ",\n    \"status\": " + (image.status->IsNull() ? std::string("null") : FarText(*image.status));
  t += "\n  },\n";
  t += "  \"read\": { \"count\": " + std::to_string(image.readCount) + " }\n";
  return t + "}\n";
}

}  // namespace cli
