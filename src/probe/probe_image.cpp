/*
 * Turns the JSON of a raw image probe file into a ProbeImage and reads bytes back out of the
 * segments it holds. ParseRawImage checks the root and the call, and hands each segment to
 * ParseSegment, which takes its data through ParseData and ParsePieces. One map of slots is shared
 * by all the segments of a file, so that a duplicate is found whatever their order. The pieces
 * leave the parser sorted and disjoint, and At depends on that order.
 */
#include "probe/probe_image.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>

#include "probe/raw_emit.h"
#include "text/hex_text.h"

namespace cli {

namespace {

Access ParseAccess(const Node& n) {
  static const std::map<std::string, Access> kNames = {{"data", Access::Data},
                                                       {"readonly", Access::ReadOnly},
                                                       {"code", Access::Code},
                                                       {"execonly", Access::ExecOnly},
                                                       {"system", Access::System}};
  const std::string s = n.Text();
  const auto it = kNames.find(s);
  // Fail has to leave the function here: the next line dereferences the iterator, which is end()
  // for an unknown name.
  if (it == kNames.end()) n.Fail(n.Describe() + " is not an access (data, readonly, code, execonly or system)");
  return it->second;
}

// Both ends are inclusive, so offset 0x10 with size 4 reads as 0x10 to 0x13. The size must be at
// least 1, which ParsePiece ensures.
std::string Range(std::size_t at, std::size_t size) { return HexWordUpper(at) + " to " + HexWordUpper(at + size - 1); }

SegmentPiece ParsePiece(const Node& n) {
  n.ExpectObject({"at", "bytes", "fill", "count"});
  // The two answers are equal when both fields are given or neither is, so one test refuses both
  // cases.
  if (n.Has("bytes") == n.Has("fill")) n.Fail("give either \"bytes\" or \"fill\" with \"count\"");
  SegmentPiece p;
  p.at = n.Required("at").Number(0xFFFF);
  if (const auto bytes = n.Field("bytes")) {
    if (n.Has("count")) n.Required("count").Fail("\"count\" goes with \"fill\"; \"bytes\" give their own");
    p.bytes = bytes->Hex();
    // SegmentPiece tells a fill by its empty `bytes`, so an empty piece let through here would
    // turn into a fill of no bytes.
    if (p.bytes.empty()) bytes->Fail("a piece gives at least one byte");
  } else {
    p.fill = static_cast<std::uint8_t>(n.Required("fill").Number(0xFF));
    p.count = n.Required("count").Number(1, 65536);
  }
  return p;
}

// The pieces in the order of their offsets: no two may share a byte, and none may
// reach past the segment's limit (or, with no limit given, past the last offset a
// segment has).
std::vector<SegmentPiece> ParsePieces(const Node& data, std::optional<std::uint16_t> limit) {
  // One past the last usable offset: limit 0x00FF gives 256, and limit 0xFFFF gives 65536, which
  // no longer fits 16 bits.
  const std::size_t end = limit ? std::size_t{*limit} + 1 : 65536;
  struct Given {
    std::size_t end, index;
  };
  std::map<std::size_t, Given> given;  // the pieces read so far, by where each begins
  std::vector<SegmentPiece> pieces;
  const std::vector<Node> nodes = data.Elements(65536);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    SegmentPiece p = ParsePiece(nodes[i]);
    const std::size_t pieceEnd = p.at + p.Size();
    const std::string range = Range(p.at, p.Size());
    if (pieceEnd > end)
      nodes[i].Fail(
          range + " runs past " +
          (limit ? "the limit " + HexWordUpper(*limit) : std::string("0xFFFF, the last offset a segment has")));
    // The pieces read so far do not overlap, so only the last one to begin before this
    // one ends can share a byte with it.
    if (auto next = given.lower_bound(pieceEnd); next != given.begin()) {
      // With 0x10 to 0x1F already read, a new piece of 4 bytes at 0x18 ends at 0x1C; the last one
      // to begin before that is the piece at 0x10, and its end, 0x20, lies above 0x18, so they
      // overlap. Pieces that only touch pass.
      const auto& [at, other] = *std::prev(next);
      if (other.end > p.at)
        nodes[i].Fail(range + " overlaps " + nodes[other.index].Path() + " (" + Range(at, other.end - at) + ")");
    }
    // The index is that of the JSON node, for naming the other piece in a message. The key is new,
    // since a piece at the same offset would have failed as an overlap.
    given.emplace(p.at, Given{pieceEnd, i});
    pieces.push_back(std::move(p));
  }
  // The file may list pieces in any order, but SegmentImage::End looks only at the last one and At
  // searches by offset.
  std::sort(pieces.begin(), pieces.end(), [](const SegmentPiece& a, const SegmentPiece& b) { return a.at < b.at; });
  return pieces;
}

// A segment's data: a string of hexadecimal bytes from offset 0, or an array of pieces.
std::vector<SegmentPiece> ParseData(const Node& data, std::optional<std::uint16_t> limit) {
  if (data.Json().is_array()) return ParsePieces(data, limit);
  if (!data.Json().is_string())
    data.Fail("expected a string of hexadecimal bytes or an array of pieces, found " + data.Describe());
  std::vector<SegmentPiece> pieces;
  // An empty string gives no piece at all, so the segment then needs a limit to have a size.
  if (std::vector<std::uint8_t> bytes = data.Hex(); !bytes.empty()) pieces.push_back({0, std::move(bytes)});
  return pieces;
}

SegmentImage ParseSegment(const Node& n, std::map<std::uint16_t, std::string>& seen) {
  n.ExpectObject({"selector", "limit", "access", "dpl", "data"});
  SegmentImage s;
  const Node sel = n.Required("selector");
  s.selector = static_cast<std::uint16_t>(sel.Number(0xFFFF));
  // Bit 2 of a selector picks the descriptor table, so 0x010C, for instance, is refused.
  if (s.selector & 4) sel.Fail(HexWordUpper(s.selector) + " names the LDT; the caller's segments are GDT segments");
  if (s.selector < kFirstCallerSelector)
    sel.Fail(HexWordUpper(s.selector) + " is below 0x0100: slots under 32 are the machine's own");
  // Dropping the low three bits leaves the slot, so 0x0100 and 0x0103 count as the same segment
  // with different privilege bits.
  const auto slot = static_cast<std::uint16_t>(s.selector & 0xFFF8);
  if (const auto [it, fresh] = seen.emplace(slot, n.Path()); !fresh)
    sel.Fail(HexWordUpper(s.selector) + " is defined twice (also by " + it->second + ")");
  std::optional<std::uint16_t> limit;
  if (const auto l = n.Field("limit")) limit = static_cast<std::uint16_t>(l->Number(0xFFFF));
  if (const auto data = n.Field("data")) s.pieces = ParseData(*data, limit);
  const std::size_t size = s.End();
  if (limit) {
    s.limit = *limit;
  } else if (size == 0) {
    // This case must come before the one that takes size - 1, which would wrap around for 0.
    n.Fail("no data and no limit: the segment's size cannot be told");
  } else if (size > 65536) {
    n.Required("data").Fail(std::to_string(size) + " bytes do not fit a segment of at most 65536");
  } else {
    // The size is 1 to 65536 here, so the limit fits 16 bits: 10 bytes give limit 9.
    s.limit = static_cast<std::uint16_t>(size - 1);
  }
  // Pieces were already held to a given limit in ParsePieces; data given as one string meets it
  // only here.
  if (size > std::size_t{s.limit} + 1)
    n.Required("data").Fail(std::to_string(size) + " bytes are longer than the segment (limit " +
                            HexWordUpper(s.limit) + ", " + std::to_string(std::size_t{s.limit} + 1) + " bytes)");
  if (const auto access = n.Field("access")) s.access = ParseAccess(*access);
  if (const auto dpl = n.Field("dpl")) s.dpl = static_cast<std::uint8_t>(dpl->Number(3));
  return s;
}

}  // namespace

// The search finds the first piece that begins after the offset, so the one before it is the only
// piece that can hold the offset. With pieces at 0 and 0x20, offset 0x10 leads to the piece at 0,
// and its size then decides.
std::uint8_t SegmentImage::At(std::size_t offset) const {
  const auto after = std::upper_bound(pieces.begin(), pieces.end(), offset,
                                      [](std::size_t o, const SegmentPiece& p) { return o < p.at; });
  if (after == pieces.begin()) return 0;
  const SegmentPiece& p = *std::prev(after);
  if (offset >= p.at + p.Size()) return 0;
  return p.bytes.empty() ? p.fill : p.bytes[offset - p.at];
}

// Gaps between pieces are not written, so the caller must bring memory that is already zero.
void SegmentImage::LayInto(std::span<std::byte> zeroed) const {
  for (const SegmentPiece& p : pieces) {
    const auto to = zeroed.subspan(p.at, p.Size());
    if (p.bytes.empty())
      std::fill(to.begin(), to.end(), std::byte{p.fill});
    else
      std::transform(p.bytes.begin(), p.bytes.end(), to.begin(), [](std::uint8_t b) { return std::byte{b}; });
  }
}

// The result stops at the last given byte, not at the limit, and is empty for a segment without
// pieces.
std::vector<std::uint8_t> SegmentImage::Bytes() const {
  std::vector<std::uint8_t> out(End(), 0);
  LayInto(std::as_writable_bytes(std::span(out)));
  return out;
}

// A missing object and an object without a count both give the default.
std::uint32_t ParseRead(const std::optional<Node>& read) {
  if (!read) return kDefaultReadCount;
  read->ExpectObject({"count"});
  if (const auto count = read->Field("count")) return count->Number(1, 0xFFFF, "the reader needs a buffer");
  return kDefaultReadCount;
}

ProbeImage ParseRawImage(const Node& root) {
  root.ExpectObject({"schema_version", "form", "clock", "segments", "call", "read"});
  // What the tool writes carries its form and version; a file written by hand need not.
  if (const auto v = root.Field("schema_version"); v && v->Number(0xFFFFFFFF) != 1)
    v->Fail(v->Describe() + " is not a version this tool reads (1)");
  if (const auto f = root.Field("form"); f && f->Text() != kRawImageForm)
    f->Fail(f->Describe() + " is not the raw image form (\"" + kRawImageForm + "\")");
  ProbeImage image;
  if (const auto clock = root.Field("clock")) image.clock = clock->Clock();
  std::map<std::uint16_t, std::string> seen;
  // A GDT has 8192 slots, and the 32 below kFirstCallerSelector are refused in ParseSegment, which
  // leaves this many.
  for (const Node& s : root.Required("segments").Elements(8192 - 32)) image.segments.push_back(ParseSegment(s, seen));
  const Node call = root.Required("call");
  call.ExpectObject({"function", "number", "probe", "status"});
  // Fields left out keep the defaults of ProbeImage; an absent status thus stays distinct from a
  // null pointer.
  if (const auto f = call.Field("function")) image.function = static_cast<std::uint16_t>(f->Number(0xFFFF));
  if (const auto n = call.Field("number")) image.number = n->Number(0xFFFFFFFF);
  image.probe = call.Required("probe").Far();
  if (const auto status = call.Field("status")) image.status = status->Far();
  image.readCount = ParseRead(root.Field("read"));
  return image;
}

}  // namespace cli
