#include "probes.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/report_call.h"
#include "probe/json_input.h"
#include "probe/probe_file.h"
#include "record/formatter.h"
#include "record/record_buffer.h"

namespace bench {

using host::FarOf;
using platform::CallerMemory;
using platform::FarPtr;
using Bytes = std::vector<std::uint8_t>;

static_assert(std::endian::native == std::endian::little, "the blocks' numbers are low byte first, as the host's");

qordd_probe_block ProbeBlockOf(FarPtr probeText, FarPtr productId, FarPtr data) {
  qordd_probe_block b{};
  b.data = FarOf(data);
  b.probe_text = FarOf(probeText);
  b.product_id = FarOf(productId);
  return b;
}

namespace {

Bytes Pattern(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + 7 * i);
  return b;
}

// Copies a text into a slot of the long form, NUL-terminated when it leaves room.
template <std::size_t N>
void SetSlot(char (&slot)[N], const char* text) {
  std::strncpy(slot, text, N);
}

FarPtr ProductId(CallerMemory& m) {
  qordd_product_id_long b{};
  std::memcpy(b.eye_catcher, QORDD_EYE_PRODUCT_ID_LONG, sizeof b.eye_catcher);
  SetSlot(b.text_1, "QORDDDISK");
  SetSlot(b.text_2, "0001");
  SetSlot(b.text_3, "DISK01");
  SetSlot(b.text_4, "LEVEL2");
  SetSlot(b.text_5, "SYS");
  b.character = 'D';
  return m.Put(BytesOf(b));
}

// A data block of type R with a name, and its items after it.
FarPtr DataBlock(CallerMemory& m, FarPtr name, const std::vector<qordd_data_item>& items) {
  qordd_data_block b{};
  std::memcpy(b.eye_catcher, QORDD_EYE_DATA, sizeof b.eye_catcher);
  b.type = QORDD_DATA_TYPE_R;
  b.name = FarOf(name);
  b.item_count = static_cast<std::uint16_t>(items.size());
  const std::span<const std::uint8_t> fixed = BytesOf(b);
  Bytes bytes(fixed.begin(), fixed.end());
  for (const qordd_data_item& item : items) {
    const std::span<const std::uint8_t> i = BytesOf(item);
    bytes.insert(bytes.end(), i.begin(), i.end());
  }
  return m.Put(bytes);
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
         .type = s.access == cli::Access::Data ? platform::SegmentType::DataReadWrite
                                               : platform::SegmentType::DataReadOnly,
         .dpl = s.dpl,
         .rpl = platform::SelectorRpl(s.selector)});
    if (selector == 0) {
      std::fputs("qordd_bench: the stand-in could not place a segment of the fullest probe\n", stderr);
      std::abort();
    }
    s.LayInto(machine.Bytes(selector));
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
  const FarPtr empty = DataBlock(head, name, {});
  record::EmptyRecord();
  record::FormatProbe(head.Put(BytesOf(ProbeBlockOf(text, productId, empty))), probeNumber);
  const std::uint32_t room = record::kRecordCapacity - record::Record().length;

  const auto count = static_cast<std::uint32_t>(items);
  const std::uint32_t each = room / count - record::kEntryHeaderSize;
  std::vector<qordd_data_item> dataItems(count);
  std::uint32_t at = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t length = i + 1 == count ? room - at - record::kEntryHeaderSize : each;
    dataItems[i] = qordd_data_item{QORDD_NAME_KIND_NONE,
                                   {},
                                   QORDD_DATA_KIND_BYTES,
                                   FarOf(FarPtr{static_cast<std::uint16_t>(raw.offset + at), raw.selector}),
                                   length};
    at += record::kEntryHeaderSize + length;
  }
  p.block = head.Put(BytesOf(ProbeBlockOf(text, productId, DataBlock(head, name, dataItems))));
  p.number = probeNumber;
  return p;
}

PlacedProbe PlaceRawItemsProbe(platform::Machine& machine, int items, std::uint32_t length, std::uint32_t probeNumber) {
  PlacedProbe p;
  auto& head = *p.memory.emplace_back(std::make_unique<CallerMemory>(machine));
  auto& bytes = *p.memory.emplace_back(std::make_unique<CallerMemory>(machine));
  const auto count = static_cast<std::uint32_t>(items);
  const FarPtr raw = bytes.Put(Pattern(count * length, 0x33));
  std::vector<qordd_data_item> dataItems(count);
  for (std::uint32_t i = 0; i < count; ++i)
    dataItems[i] = qordd_data_item{QORDD_NAME_KIND_NONE,
                                   {},
                                   QORDD_DATA_KIND_BYTES,
                                   FarOf(FarPtr{static_cast<std::uint16_t>(raw.offset + i * length), raw.selector}),
                                   length};
  const FarPtr name = head.PutText("dump");
  p.block = head.Put(BytesOf(
      ProbeBlockOf(head.PutText("disk driver: state dump"), ProductId(head), DataBlock(head, name, dataItems))));
  p.number = probeNumber;
  return p;
}

}  // namespace bench
