#include "common/caller_blocks.h"

#include <cstring>

#include "host/report_call.h"

namespace testing_support {

using host::FarOf;

Block ProbeBlock(const ProbePointers& probe) {
  qordd_probe_block b{};
  b.alert = FarOf(probe.alert);
  b.message = FarOf(probe.message);
  b.data = FarOf(probe.data);
  b.error = FarOf(probe.error);
  b.probe_text = FarOf(probe.probeText);
  b.product_id = FarOf(probe.productId);
  return Block::Of(b);
}

Block ProductIdLong(const std::array<std::string, 5>& texts, char character, const char* eye) {
  qordd_product_id_long b{};
  SetEyeCatcher(b.eye_catcher, eye);
  SetSlot(b.text_1, texts[0]);
  SetSlot(b.text_2, texts[1]);
  SetSlot(b.text_3, texts[2]);
  SetSlot(b.text_4, texts[3]);
  SetSlot(b.text_5, texts[4]);
  b.character = character;
  return Block::Of(b);
}

Block MessageBlock(platform::FarPtr text, std::uint16_t number, std::uint8_t count,
                   const std::vector<platform::FarPtr>& inserts, platform::FarPtr optional, const char* eye) {
  qordd_message_block b{};
  SetEyeCatcher(b.eye_catcher, eye);
  b.text = FarOf(text);
  b.number = number;
  b.insert_count = count;
  for (std::size_t i = 0; i < inserts.size() && i < QORDD_MAX_INSERTS; ++i) b.inserts[i] = FarOf(inserts[i]);
  b.optional_text = FarOf(optional);
  return Block::Of(b);
}

Block ErrorBlock(std::uint32_t first, std::uint32_t second, platform::FarPtr textBlock, platform::FarPtr counted,
                 const char* eye) {
  qordd_error_block b{};
  SetEyeCatcher(b.eye_catcher, eye);
  b.first_number = first;
  b.second_number = second;
  b.text_block = FarOf(textBlock);
  b.counted_data = FarOf(counted);
  return Block::Of(b);
}

Block ErrorTextBlock(const std::string& text, const char* eye) {
  qordd_error_text_block b{};
  SetEyeCatcher(b.eye_catcher, eye);
  return Block::Of(b).Chars(text).U8(0);
}

Block CountedData(std::uint16_t count, const Bytes& bytes) {
  Block b = Block::Of(qordd_counted_data{count});
  b.bytes.insert(b.bytes.end(), bytes.begin(), bytes.end());
  return b;
}

Block DataBlock(char type, platform::FarPtr name, std::uint16_t count, const std::vector<DataItem>& items,
                const char* eye) {
  qordd_data_block b{};
  SetEyeCatcher(b.eye_catcher, eye);
  b.type = type;
  b.name = FarOf(name);
  b.item_count = count;
  Block out = Block::Of(b);
  for (const DataItem& i : items) {
    qordd_data_item item{};
    item.name_kind = i.nameKind;
    item.name = FarOf(i.name);
    item.data_kind = i.dataKind;
    item.data = FarOf(i.data);
    item.length = i.length;
    out.Append(item);
  }
  return out;
}

Block AlertHeader(const AlertHeaderFields& alert) {
  qordd_alert_header h{};
  SetEyeCatcher(h.eye_catcher, alert.eye);
  h.alert_type = alert.type;
  h.description = alert.description;
  h.probable_cause_count = alert.causeCount;
  for (std::size_t i = 0; i < alert.causes.size() && i < QORDD_MAX_PROBABLE_CAUSES; ++i)
    h.probable_causes[i] = alert.causes[i];
  h.cause_record_count = alert.records;
  h.cause_records = FarOf(alert.recordArray);
  h.subvectors = FarOf(alert.subvectors);
  return Block::Of(h);
}

Block EmptyAlertBlock() { return AlertHeader({}); }

namespace {
void SetCodePoints(std::uint8_t (&list)[2 * QORDD_MAX_CODE_POINTS], const std::vector<std::uint16_t>& points) {
  for (std::size_t i = 0; i < points.size() && i < QORDD_MAX_CODE_POINTS; ++i) {
    list[2 * i] = static_cast<std::uint8_t>(points[i] >> 8);
    list[2 * i + 1] = static_cast<std::uint8_t>(points[i]);
  }
}
}  // namespace

Block CauseRecord(std::uint8_t kind, std::vector<std::uint16_t> first, std::vector<std::uint16_t> second,
                  std::uint8_t qualifierCount, platform::FarPtr qualifiers, int firstCount, int secondCount) {
  qordd_cause_record r{};
  r.kind = kind;
  r.first_count = static_cast<std::uint8_t>(firstCount < 0 ? first.size() : static_cast<std::size_t>(firstCount));
  SetCodePoints(r.first, first);
  r.second_count = static_cast<std::uint8_t>(secondCount < 0 ? second.size() : static_cast<std::size_t>(secondCount));
  SetCodePoints(r.second, second);
  r.qualifier_count = qualifierCount;
  r.qualifiers = FarOf(qualifiers);
  return Block::Of(r);
}

Block QualifierRecords(const std::vector<Qualifier>& qualifiers) {
  Block b;
  for (const Qualifier& q : qualifiers) b.Append(qordd_qualifier_record{q.id, q.type, FarOf(q.data)});
  return b;
}

Block FarArray(const std::vector<platform::FarPtr>& pointers) {
  Block b;
  for (platform::FarPtr p : pointers) b.Append(FarOf(p));
  return b;
}

Bytes Subvector(std::uint8_t key, const Bytes& body) {
  Bytes s = {static_cast<std::uint8_t>(body.size() + 2), key};
  s.insert(s.end(), body.begin(), body.end());
  return s;
}

}  // namespace testing_support
