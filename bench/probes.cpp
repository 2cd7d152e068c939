#include "probes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/input.h"
#include "cli/probe_file.h"
#include "record/formatter.h"
#include "record/record_buffer.h"

namespace bench {

using platform::CallerMemory;
using platform::FarPtr;
using Bytes = std::vector<std::uint8_t>;

Block& Block::U8(std::uint8_t v) {
  bytes.push_back(v);
  return *this;
}
Block& Block::U16(std::uint16_t v) { return U8(static_cast<std::uint8_t>(v)).U8(static_cast<std::uint8_t>(v >> 8)); }
Block& Block::U32(std::uint32_t v) {
  return U16(static_cast<std::uint16_t>(v)).U16(static_cast<std::uint16_t>(v >> 16));
}
Block& Block::Far(FarPtr p) { return U16(p.offset).U16(p.selector); }
Block& Block::Chars(const char* s, std::size_t width) {
  const std::size_t n = std::strlen(s);
  bytes.insert(bytes.end(), s, s + n);
  for (std::size_t i = n; i < width; ++i) bytes.push_back(0);
  return *this;
}

namespace {

Bytes Pattern(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + 7 * i);
  return b;
}

FarPtr ProductId(CallerMemory& m) {
  return m.Put(Block()
                   .Chars("PI")
                   .Chars("QORDDDISK", 10)
                   .Chars("0001", 5)
                   .Chars("DISK01", 9)
                   .Chars("LEVEL2", 9)
                   .Chars("SYS", 9)
                   .U8('D')
                   .bytes);
}

FarPtr ProbeBlock(CallerMemory& m, FarPtr alert, FarPtr message, FarPtr data, FarPtr error, FarPtr text,
                  FarPtr productId) {
  return m.Put(Block().Far(alert).Far(message).Far(data).Far(error).Far(text).Far(productId).bytes);
}

}  // namespace

PlacedProbe PlaceFullestProbe(platform::Machine& machine) {
  const cli::ProbeImage image = cli::ProbeFromJson(cli::ParseJson(kFullestProbe));
  for (const cli::SegmentImage& s : image.segments) {
    if (s.access != cli::Access::Data && s.access != cli::Access::ReadOnly) {
      std::fputs("qordd_bench: the fullest probe holds a segment that is not data\n", stderr);
      std::abort();
    }
    const std::uint16_t selector = machine.PlaceSegment(
        platform::SelectorIndex(s.selector),
        {.size = std::uint32_t{s.limit} + 1,
         .type = s.access == cli::Access::Data ? platform::SegmentType::DataReadWrite : platform::SegmentType::DataReadOnly,
         .dpl = s.dpl,
         .rpl = platform::SelectorRpl(s.selector)});
    if (selector == 0) {
      std::fputs("qordd_bench: the stand-in could not place a segment of the fullest probe\n", stderr);
      std::abort();
    }
    auto bytes = machine.Bytes(selector);
    for (std::size_t i = 0; i < s.data.size(); ++i) bytes[i] = std::byte{s.data[i]};
  }
  if (image.clock) machine.SetFixedTime(*image.clock);
  PlacedProbe p;
  p.block = image.probe;
  p.number = image.number;
  return p;
}

PlacedProbe PlaceFullRecordProbe(platform::Machine& machine, int items, std::uint32_t probeNumber) {
  PlacedProbe p;
  auto& head = *p.memory.emplace_back(std::make_unique<CallerMemory>(machine));
  auto& bytes = *p.memory.emplace_back(std::make_unique<CallerMemory>(machine));
  const FarPtr raw = bytes.Put(Pattern(record::kRecordCapacity, 0x33));
  const FarPtr productId = ProductId(head);
  const FarPtr text = head.PutText("disk driver: state dump");
  const FarPtr name = head.PutText("dump");

  // The entries around the items, measured on a block that has none.
  const FarPtr empty = head.Put(Block().Chars("DS").U8('R').Far(name).U16(0).bytes);
  record::EmptyRecord();
  record::FormatProbe(ProbeBlock(head, {}, {}, empty, {}, text, productId), probeNumber);
  const std::uint32_t room = record::kRecordCapacity - record::Record().length;

  const auto count = static_cast<std::uint32_t>(items);
  const std::uint32_t each = room / count - record::kEntryHeaderSize;
  Block ds;
  ds.Chars("DS").U8('R').Far(name).U16(static_cast<std::uint16_t>(count));
  std::uint32_t at = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t length = i + 1 == count ? room - at - record::kEntryHeaderSize : each;
    ds.U8(0).Far({}).U8(0).Far(FarPtr{static_cast<std::uint16_t>(raw.offset + at), raw.selector}).U32(length);
    at += record::kEntryHeaderSize + length;
  }
  p.block = ProbeBlock(head, {}, {}, head.Put(ds.bytes), {}, text, productId);
  p.number = probeNumber;
  return p;
}

ReportWords SubmitWords(std::uint32_t number, FarPtr probeBlock, FarPtr submitStatus) {
  return ReportWords{{1, static_cast<std::uint16_t>(number & 0xFFFF), static_cast<std::uint16_t>(number >> 16),
                      probeBlock.offset, probeBlock.selector, submitStatus.offset, submitStatus.selector}};
}

}  // namespace bench
