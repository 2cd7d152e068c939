// The alert work area of key 0x0406, decoded by the tables of work_area_layout.h.
#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "alert/builder.h"
#include "alert/subvector_layout.h"
#include "decode/alert_code_points.h"
#include "decode/decoder.h"
#include "decode/subvector_decoder.h"
#include "decode/work_area_layout.h"
#include "support/byte_order.h"
#include "support/ebcdic.h"
#include "text/hex_text.h"
#include "text/words.h"

namespace cli {

namespace {

using work_area::Area;
using work_area::CauseBlock;
using work_area::Field;
using work_area::Kind;
using work_area::kQualifierSlotsAt;
using work_area::kQualifierSlotSize;

constexpr unsigned kCodePoints = alert::kCodePoints;  // in a list, and probable causes
constexpr unsigned kQualifierSlots = alert::kQualifierSlots;
// Each of a cause block's code points, first list then second, owns three slots.
constexpr unsigned kSlotsPerCodePoint = kQualifierSlots / (2 * kCodePoints);
constexpr unsigned kOtherSubvectors = alert::kOtherSubvectors;
constexpr unsigned kSubvectorData = alert::kSubvectorDataSize;
constexpr std::uint8_t kEbcdicEncoding = alert::kEbcdicTextEncoding;

std::string Printf(const char* fmt, unsigned v) {
  char b[32];
  std::snprintf(b, sizeof b, fmt, v);
  return b;
}

// An empty span counts as all zero. Callers rely on this when a field is used to its last byte and
// the rest they test has no bytes.
bool AllZero(std::span<const std::uint8_t> b) {
  return std::all_of(b.begin(), b.end(), [](std::uint8_t x) { return x == 0; });
}

// What a cause kind's key is called; null for a key that is no cause kind's.
const char* CauseName(std::uint8_t key) {
  // SubvectorLabel also names keys that are not cause kinds, so the key is first looked up among
  // the cause kinds.
  return alert::CauseKindByKey(key) != nullptr ? alert_names::SubvectorLabel(key) : nullptr;
}

// Where slot j of code point n of the cause block at `causeBlock` lies.
std::size_t SlotAt(std::size_t causeBlock, unsigned n, unsigned j) {
  // With three slots to a code point, slot 1 of code point 2 is slot 3 * 2 + 1 = 7 of the block.
  // The code points of the second list count on from kCodePoints.
  return causeBlock + kQualifierSlotsAt + (kSlotsPerCodePoint * n + j) * kQualifierSlotSize;
}

std::string Above(unsigned count, unsigned most) {
  return "the count " + std::to_string(count) + " is above " + std::to_string(most);
}

// A failure cause block as the build fills it when the caller gave no cause: one code
// point of each default in its lists, no qualifier.
bool IsDefaultFailureCause(std::span<const std::uint8_t> block) {
  // The braces zero the whole block, so a further code point or one filled qualifier slot in the
  // compared block makes the comparison fail.
  CauseBlock d{};
  d.firstCount = d.secondCount = 1;
  support::Store16<0>(d.firstList, alert::kFailureCauseDefaults.first);
  support::Store16<0>(d.secondList, alert::kFailureCauseDefaults.second);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&d);
  // The size is tested first because this form of std::equal reads as many bytes from `d` as the
  // block has.
  return block.size() == sizeof d && std::equal(block.begin(), block.end(), bytes);
}

// The work area's bytes and where they lie in the record.
class Walker {
 public:
  // Only a view of the bytes is kept, so they must outlive the Walker. `base` goes into the
  // offsets that are reported and takes no part in reading the area.
  Walker(std::span<const std::uint8_t> area, std::size_t base) : area_(area), base_(base) {}

  // Every kind of field has its decoder, in the row of its kind's number.
  static constexpr bool EveryKindInItsRow();

  // The fields of a table for a structure at `at` within the work area, as far as
  // its bytes go.
  template <std::size_t N>
  std::vector<Item> Walk(const Field (&table)[N], std::size_t at, std::vector<std::string>& anomalies) {
    // Items come out in table order, and the walk stops at the first field that is missing or cut.
    // An item's index is therefore its row in the table, which Cause relies on.
    std::vector<Item> items;
    for (const Field& f : table) {
      const std::size_t start = at + f.offset;
      // A field that starts at or past the end has no item to carry the anomaly, so it goes to the
      // caller's list. One message covers the rest of the table.
      if (start >= area_.size()) {
        anomalies.push_back("the work area ends at +" + std::to_string(area_.size()) + ": " + f.label + " (+" +
                            std::to_string(start) + ") and what follows are missing");
        break;
      }
      Item item = Make(f, start);
      // In an area of 100 bytes, a field of 4 bytes at 98 is shown as "2 of 4 bytes" with its raw
      // bytes and is not decoded, while one at 100 counts as missing above.
      if (start + f.width > area_.size()) {
        const auto present = area_.subspan(start);
        item.length = present.size();
        item.shown = std::to_string(present.size()) + " of " + std::to_string(f.width) + " bytes";
        item.dump.assign(present.begin(), present.end());
        item.anomalies.push_back("cut short by the end of the work area");
        items.push_back(std::move(item));
        break;
      }
      // Only a field present in full gets here, so a decoder may read its f.width bytes without a
      // check. BlockFlag and the readers of qualifier slots also look elsewhere in the area, and
      // test Has for that.
      Decode(f, at, item);
      items.push_back(std::move(item));
    }
    return items;
  }

 private:
  Item Make(const Field& f, std::size_t start) const {
    Item i;
    i.name = f.name;
    i.label = f.label;
    i.offset = base_ + start;
    i.length = f.width;
    i.within = start;
    return i;
  }
  std::span<const std::uint8_t> Bytes(std::size_t at, std::size_t n) const { return area_.subspan(at, n); }
  std::uint8_t Byte(std::size_t at) const { return area_[at]; }
  // Low byte first, the opposite of HighFirst; the area holds both orders. Bytes 0x01 0x02 are
  // 0x0201 here and 0x0102 there. Lengths and the code points of cause blocks are read with Word,
  // the description code and the probable causes with HighFirst.
  std::uint16_t Word(std::size_t at) const { return static_cast<std::uint16_t>(area_[at] | area_[at + 1] << 8); }
  unsigned HighFirst(std::size_t at) const { return static_cast<unsigned>(Byte(at) << 8 | Byte(at + 1)); }
  // Bytes, Byte and Word do no check of their own, so this is the test to make before reading
  // outside a field that Walk has already found whole.
  bool Has(std::size_t at, std::size_t n) const { return at + n <= area_.size(); }

  // The bytes of field `f` of the structure at `structAt`.
  std::span<const std::uint8_t> FieldBytes(const Field& f, std::size_t structAt) const {
    return Bytes(structAt + f.offset, f.width);
  }

  // What f.aux means depends on the decoder: the expected value for Constant, the highest count
  // for CountUpTo, the expected key for Slot, and for the lists, counted text, qualifier data and
  // subvector data the offset, within the same structure, of the count or length that governs
  // them.
  void Decode(const Field& f, std::size_t structAt, Item& item);

  void FarAddress(const Field& f, std::size_t structAt, Item& item) {
    const std::size_t at = structAt + f.offset;
    // The offset word lies first and the selector word after it, while FarText takes the selector
    // first.
    item.shown = FarText(Word(at + 2), Word(at));
    item.value = item.shown;
  }

  void Count(const Field& f, std::size_t structAt, Item& item) {
    const std::uint8_t v = Byte(structAt + f.offset);
    item.shown = std::to_string(v);
    item.value = v;
  }

  void Code(const Field& f, std::size_t structAt, Item& item) {
    const std::uint8_t v = Byte(structAt + f.offset);
    item.shown = Printf("0x%02x", v);
    item.value = v;
  }

  void LowFirstWord(const Field& f, std::size_t structAt, Item& item) {
    const std::uint16_t v = Word(structAt + f.offset);
    item.shown = std::to_string(v);
    item.value = v;
  }

  void Constant(const Field& f, std::size_t structAt, Item& item) {
    // The word is decoded as usual before it is compared, so a wrong value is shown along with the
    // anomaly.
    LowFirstWord(f, structAt, item);
    if (Word(structAt + f.offset) != f.aux) item.anomalies.push_back("always " + std::to_string(f.aux));
  }

  // The alert type as the build left it: the block's, replaced by a 0x92 subvector's
  // when that is not 0, and the default when both left 0.
  void AlertType(const Field& f, std::size_t structAt, Item& item) {
    Code(f, structAt, item);
    const std::uint8_t type = Byte(structAt + f.offset);
    item.note = alert_names::AlertTypeLabel(type);
    if (type == 0)
      item.anomalies.push_back("0 is no alert type: a complete build stores " +
                               std::to_string(alert::kDefaultAlertType) +
                               " for it, and only a build abandoned before it took the block's header leaves 0");
    // The stored byte does not tell a type that was given from one filled in by default, so the
    // note says "also". The notes on default code points are worded the same way for the same
    // reason.
    if (type == alert::kDefaultAlertType)
      item.note = Joined(item.note, "also the default, when neither block nor 0x92 gave one");
  }

  void DescriptionCode(const Field& f, std::size_t structAt, Item& item) {
    const unsigned v = HighFirst(structAt + f.offset);
    item.shown = HexWord(v);
    item.value = v;
    item.note = alert_names::DescriptionClass(static_cast<std::uint16_t>(v));
    if (v == 0)
      item.anomalies.push_back("0 is no description code: a complete build stores " +
                               HexWord(alert::kDefaultDescription) + " for it");
    if (v == alert::kDefaultDescription)
      item.note = Joined(item.note, "also the default, when neither block nor 0x92 gave one");
  }

  void CountFromOne(const Field& f, std::size_t structAt, Item& item) {
    Count(f, structAt, item);
    if (Byte(structAt + f.offset) == 0) item.anomalies.push_back("0: a complete build leaves at least 1");
  }

  void CountUpTo(const Field& f, std::size_t structAt, Item& item) {
    // The count is shown as stored even when it is above the limit; only the anomaly says how a
    // build takes it.
    Count(f, structAt, item);
    const unsigned count = Byte(structAt + f.offset);
    if (count > f.aux) item.anomalies.push_back(Above(count, f.aux) + ": a build takes such a count as 0");
  }

  void HexBytes(const Field& f, std::size_t structAt, Item& item) {
    const auto bytes = FieldBytes(f, structAt);
    // The value keeps all the bytes as hex, whichever form is shown. Up to 16 bytes are shown in
    // line, and 17 or more go to the dump with only their number shown.
    item.value = Hex(bytes);
    if (AllZero(bytes)) {
      item.shown = "all zero";
    } else if (bytes.size() <= 16) {
      item.shown = Hex(bytes, " ");
    } else {
      item.shown = std::to_string(bytes.size()) + " bytes";
      item.dump.assign(bytes.begin(), bytes.end());
    }
  }

  // The build copies the host text area's flag byte here, and an IN block then
  // writes its letter I over it.
  void BlockFlag(const Field& f, std::size_t structAt, Item& item) {
    Code(f, structAt, item);
    const std::uint8_t flag = Byte(structAt + f.offset);
    // This is a place in the work area itself, not relative to structAt. It may lie past the end
    // of a shortened area, and then there is no host flag to compare with.
    constexpr std::size_t kHostFlag = offsetof(Area, hostTextArea) + alert::host::kFlag.at;
    const bool hostKnown = Has(kHostFlag, 1);
    // The letter counts as an IN block's only when the host text area's flag differs or cannot be
    // read. If both bytes hold it, the next branch takes the flag as copied.
    if (flag == alert::kInBlockFlag && (!hostKnown || Byte(kHostFlag) != flag))
      item.note = "\"I\": an IN block";
    else if (!hostKnown || Byte(kHostFlag) == flag)
      item.note = "from the host text area: a GA or AP block";
    else
      item.anomalies.push_back("neither the host text area's flag (" + Printf("0x%02x", Byte(kHostFlag)) + ") nor " +
                               Printf("0x%02x", alert::kInBlockFlag) + " for an IN block");
  }

  void EbcdicField(const Field& f, std::size_t structAt, Item& item) { Ebcdic(FieldBytes(f, structAt), item); }

  void EbcdicCounted(const Field& f, std::size_t structAt, Item& item) {
    const auto bytes = FieldBytes(f, structAt);
    // f.aux is the offset of the length word. In a field of 10 bytes, length 4 shows 4 bytes and
    // expects the other 6 to be zero; length 12 is an anomaly, and the 10 bytes there are shown.
    const std::size_t length = Word(structAt + f.aux);
    const std::size_t used = std::min(length, bytes.size());
    if (length > bytes.size())
      item.anomalies.push_back("its length " + std::to_string(length) + " exceeds the field's " +
                               std::to_string(bytes.size()) + " bytes");
    Ebcdic(bytes.first(used), item);
    if (!AllZero(bytes.subspan(used))) item.anomalies.push_back("bytes beyond its length are not zero");
  }

  void Reserved(const Field& f, std::size_t structAt, Item& item) {
    const auto bytes = FieldBytes(f, structAt);
    item.value = Hex(bytes);
    if (AllZero(bytes)) {
      item.shown = "zero";
      return;
    }
    item.shown = std::to_string(bytes.size()) + " bytes";
    item.dump.assign(bytes.begin(), bytes.end());
    item.anomalies.push_back("reserved bytes are not zero");
  }

  void QualifierEncoding(const Field& f, std::size_t structAt, Item& item) {
    Code(f, structAt, item);
    const std::uint8_t e = Byte(structAt + f.offset);
    item.note = e == 0x00 ? "bytes" : e == kEbcdicEncoding ? "EBCDIC text" : "the caller's type byte: no data";
  }

  void QualifierData(const Field& f, std::size_t structAt, Item& item) {
    const auto bytes = FieldBytes(f, structAt);
    // The length is a single byte here, where EbcdicCounted reads a word. It is cut down to the
    // field before any data is read.
    const std::size_t length = Byte(structAt + f.aux);
    const std::size_t used = std::min(length, bytes.size());
    if (length > bytes.size())
      item.anomalies.push_back("its length " + std::to_string(length) + " exceeds " + std::to_string(bytes.size()));
    // The encoding byte of the same slot decides how the data is read. Anything but EBCDIC text is
    // shown as hex, including type bytes that QualifierEncoding notes as having no data.
    if (Byte(structAt + offsetof(alert::QualifierSlot, encoding)) == kEbcdicEncoding) {
      Ebcdic(bytes.first(used), item);
    } else {
      item.shown = used == 0 ? "none" : Hex(bytes.first(used), " ");
      item.value = Hex(bytes.first(used));
    }
    if (!AllZero(bytes.subspan(used))) item.anomalies.push_back("bytes beyond its length are not zero");
  }

  void CauseKinds(const Field& f, std::size_t structAt, Item& item) {
    std::string shown;
    nlohmann::json keys = nlohmann::json::array();
    for (std::uint8_t k : FieldBytes(f, structAt)) {
      // Zero entries are passed over and do not end the list, so a key after a gap is still shown.
      if (k == 0) continue;
      keys.push_back(k);
      shown += std::string(shown.empty() ? "" : ", ") + Printf("0x%02x", k);
      const char* name = CauseName(k);
      // An unknown key adds "?" to the note, so the names stay in step with the keys shown.
      item.note += std::string(item.note.empty() ? "" : ", ") + (name ? name : "?");
      if (!name) item.anomalies.push_back(Printf("0x%02x is not a cause key", k));
    }
    item.shown = shown.empty() ? "none" : shown;
    item.value = keys;
  }

  static void Ebcdic(std::span<const std::uint8_t> bytes, Item& item) {
    // The bytes are translated first and trailing zeros removed afterwards. A zero between other
    // characters stays, so the text keeps its positions.
    std::vector<std::uint8_t> host;
    for (std::uint8_t e : bytes) host.push_back(support::EbcdicTable[e]);
    while (!host.empty() && host.back() == 0) host.pop_back();
    item.shown = Quote(host);
    item.value = std::string(host.begin(), host.end());
    // Text that trims away to nothing is noted as all zero, but a field whose length is 0 passes
    // no bytes and gets no such note.
    if (host.empty() && !bytes.empty()) item.note = "all zero";
  }

  void ProbableCauses(const Field& f, std::size_t structAt, Item& item) {
    const unsigned count = Byte(structAt + f.aux);
    if (count == 1 && HighFirst(structAt + f.offset) == alert::kDefaultProbableCause)
      item.note = "also the default, when neither block nor 0x93 gave a probable cause";
    // The loop below runs to this limited count, so a count that is too high cannot lead it out of
    // the list.
    const unsigned shown = std::min(count, kCodePoints);
    if (count > kCodePoints) item.anomalies.push_back(Above(count, kCodePoints));
    nlohmann::json points = nlohmann::json::array();
    for (unsigned i = 0; i < shown; ++i) {
      const std::size_t at = structAt + f.offset + 2 * i;
      const unsigned v = HighFirst(at);
      points.push_back(v);
      item.shown += std::string(i ? ", " : "") + HexWord(v);
    }
    if (item.shown.empty()) item.shown = "none";
    item.value = points;
    // Left-over code points are noted and not made an anomaly. With a count of 2, the test covers
    // the list from its byte 4 to its end.
    if (!AllZero(Bytes(structAt + f.offset + 2 * shown, 2 * (kCodePoints - shown))))
      item.note = Joined(item.note, "places beyond the count hold earlier code points, not part of the alert");
  }

  // A cause list's code points, each with the qualifier slots it took.
  void CausePoints(const Field& f, std::size_t structAt, Item& item) {
    const unsigned count = Byte(structAt + f.aux);
    // Both lists of a cause block come through here, told apart by the offset of the count they
    // use. The second list's points are numbered from kCodePoints on, which is the number SlotAt
    // needs to find their slots.
    const unsigned first = f.aux == offsetof(CauseBlock, firstCount) ? 0 : kCodePoints;
    if (count > kCodePoints) item.anomalies.push_back(Above(count, kCodePoints));
    nlohmann::json points = nlohmann::json::array();
    for (unsigned i = 0; i < std::min(count, kCodePoints); ++i) {
      const std::size_t at = structAt + f.offset + 2 * i;
      const std::uint16_t v = Word(at);
      points.push_back(v);
      item.shown += std::string(i ? ", " : "") + HexWord(v);
      Item point;
      point.name = "code_point";
      point.label = "code point " + std::to_string(first + i);
      point.offset = base_ + at;
      point.length = 2;
      point.within = at;
      point.shown = HexWord(v);
      point.value = v;
      point.note = alert_names::QualifierRule(v);
      // Which cause the block belongs to, and so which defaults apply, follows from the block's
      // place in the work area.
      const alert::CauseDefaults defaults = alert::CauseKindAt(structAt).defaults;
      if (count == 1 && v == (first == 0 ? defaults.first : defaults.second))
        point.note += "; also the default of an empty list";
      for (unsigned j = 0; j < kSlotsPerCodePoint; ++j) {
        const std::size_t slot = SlotAt(structAt, first + i, j);
        // Later slots lie further on, so the first one outside the area ends the search. An empty
        // slot is only skipped, as a filled one may follow it.
        if (!Has(slot, kQualifierSlotSize)) break;
        if (AllZero(Bytes(slot, kQualifierSlotSize))) continue;
        point.children.push_back(QualifierSlot(slot, first + i, j));
      }
      item.children.push_back(std::move(point));
    }
    if (item.shown.empty()) item.shown = "none";
    item.value = points;
  }

  Item QualifierSlot(std::size_t slot, unsigned codePoint, unsigned j) {
    Item s;
    s.name = "qualifier_slot";
    s.label = "slot " + std::to_string(kSlotsPerCodePoint * codePoint + j) + " (code point " +
              std::to_string(codePoint) + ", qualifier " + std::to_string(j) + ")";
    s.offset = base_ + slot;
    s.length = kQualifierSlotSize;
    s.within = slot;
    std::vector<std::string> lost;
    // The callers have checked that the whole slot is in the area, so messages about missing
    // fields are not expected, and `lost` is not passed on.
    s.children = Walk(work_area::kQualifierSlot, slot, lost);
    if (alert::IsFallbackSlot(Bytes(slot, kQualifierSlotSize).first<kQualifierSlotSize>()))
      s.note = "the fallback slot: the qualifier could not be read";
    return s;
  }

  void Cause(const Field& f, std::size_t structAt, Item& item) {
    const std::size_t at = structAt + f.offset;
    const auto bytes = Bytes(at, f.width);
    const alert::CauseKind& kind = alert::CauseKindAt(at);
    item.label += Printf(" (0x%02x)", kind.key);
    // An empty block gets no children and no anomaly. The test comes before the walk, which would
    // otherwise list every empty field.
    if (AllZero(bytes)) {
      item.shown = "all zero";
      item.note = "not given and no default";
      return;
    }
    // The walk starts again with the cause block's own table and the block's start as structAt. It
    // comes back to CausePoints for the lists and to StaleSlots for the slots.
    item.children = Walk(work_area::kCauseBlock, at, item.anomalies);
    // Rows 3 and 4 of kCauseBlock are taken to be the two lists, so a change in the order of that
    // table has to be followed here. The size test covers a walk that stopped early.
    if (item.children.size() > 4)  // both lists decoded
      item.shown = "first " + item.children[3].shown + "; second " + item.children[4].shown;
    if (kind.kind == QORDD_CAUSE_FAILURE && IsDefaultFailureCause(bytes))
      item.note = "the default failure cause: no cause records were given and no 0x96 subvector was met";
  }

  // Filled slots that no counted code point owns: left by an earlier record of the kind.
  void StaleSlots(const Field&, std::size_t structAt, Item& item) {
    unsigned filled = 0;
    // Counts above kCodePoints are cut down here, while the anomaly for them comes from
    // CausePoints.
    const unsigned firstCount = std::min<unsigned>(Byte(structAt + offsetof(CauseBlock, firstCount)), kCodePoints);
    const unsigned secondCount = std::min<unsigned>(Byte(structAt + offsetof(CauseBlock, secondCount)), kCodePoints);
    for (unsigned n = 0; n < 2 * kCodePoints; ++n) {
      // n runs through both lists. With a first count of 2, n 0 and 1 are counted and n 2 is not;
      // n equal to kCodePoints is the second list's first point, counted when the second count is
      // at least 1.
      const bool counted = n < kCodePoints ? n < firstCount : n - kCodePoints < secondCount;
      for (unsigned j = 0; j < kSlotsPerCodePoint; ++j) {
        const std::size_t slot = SlotAt(structAt, n, j);
        if (!Has(slot, kQualifierSlotSize)) break;
        if (AllZero(Bytes(slot, kQualifierSlotSize))) continue;
        // Each filled slot adds to the number shown, but only those without a counted code point
        // become children, because CausePoints shows the others under their points.
        ++filled;
        if (!counted) item.children.push_back(QualifierSlot(slot, n, j));
      }
    }
    item.shown = std::to_string(filled) + " of " + std::to_string(kQualifierSlots) + " filled";
    item.value = filled;
    item.note = "slot " + std::to_string(kSlotsPerCodePoint) + "n + j holds qualifier j of code point n (n 0 to " +
                std::to_string(kCodePoints - 1) + " the first list, " + std::to_string(kCodePoints) + " to " +
                std::to_string(2 * kCodePoints - 1) + " the second)";
    if (!item.children.empty()) item.note += "; the slots below belong to no counted code point";
  }

  // An item below a field: `length` bytes at `at` in the work area.
  Item Child(const char* name, std::string label, std::size_t at, std::size_t length) const {
    Item i;
    i.name = name;
    i.label = std::move(label);
    i.offset = base_ + at;
    i.length = length;
    i.within = at;
    return i;
  }

  // The subvector at +p of the subvector data at `start`, `step` its length byte and
  // what it says, of `used` bytes the data's length counts.
  Item Subvector(std::size_t start, std::size_t p, alert::SubvectorStep step, std::size_t used) const {
    const std::size_t l = step.length;
    const bool headed = l >= alert::kSubvectorHead;
    // The item covers only what is there: a length byte of 20 with 12 bytes left makes an item of
    // 12, and the claim of 20 is reported below.
    Item sv = Child("subvector", "subvector at data +" + std::to_string(p), start + p, std::min(l, used - p));
    // A length byte of 1 leaves no room for a key. The 0 only fills the variable then, as the text
    // and the name both depend on `headed`.
    const std::uint8_t key = headed ? Byte(start + p + alert::kSubvectorKeyAt) : 0;
    sv.shown = headed ? Printf("key 0x%02x", key) + ", length " + std::to_string(l) : "length " + std::to_string(l);
    if (const char* keyName = headed ? alert_names::SubvectorLabel(key) : nullptr) sv.note = keyName;
    // Only the bytes that are present are passed on, so a subvector that claims too much is still
    // decoded as far as its bytes go.
    DecodeSubvector(Bytes(start + p, sv.length), start + p, base_, sv);
    if (!headed) sv.anomalies.push_back("a subvector has at least its length and key bytes");
    if (step.fit == alert::SubvectorFit::kOverruns)
      sv.anomalies.push_back("claims " + std::to_string(l) + " bytes, the data has " + std::to_string(used - p) +
                             " left");
    return sv;
  }

  void Subvectors(const Field& f, std::size_t structAt, Item& item) {
    const std::size_t length = Word(structAt + f.aux);
    const std::size_t used = std::min<std::size_t>(length, f.width);
    if (length > f.width)
      item.anomalies.push_back("its length " + std::to_string(length) + " exceeds " + std::to_string(f.width));
    const std::size_t start = structAt + f.offset;
    const auto data = Bytes(start, used);
    std::size_t p = 0;
    while (p < used) {
      const alert::SubvectorStep step = alert::StepAt(data, p, used - p);
      // A zero length would leave p where it is and the loop would not end, so it is reported and
      // the walk stops.
      if (step.fit == alert::SubvectorFit::kEnd) {
        item.anomalies.push_back("a zero length byte at +" + std::to_string(p) + " inside the data's length");
        break;
      }
      item.children.push_back(Subvector(start, p, step, used));
      // A length that overruns takes p past `used` and so ends the loop after its item: at 20 of
      // 30 bytes, a length of 15 gives 35.
      p += step.length;
    }
    const std::size_t n = item.children.size();
    item.shown = std::to_string(used) + " bytes, " + std::to_string(n) + " subvector" + (n == 1 ? "" : "s");
    item.value = Hex(Bytes(start, used));
    // The bytes from the stated length to the end of the field must be zero. With a length above
    // the field's width nothing is left to test.
    if (!AllZero(Bytes(start + used, f.width - used))) item.anomalies.push_back("bytes beyond its length are not zero");
  }

  // Entry i of the other-subvector list, at `at`: a far address into the subvector data.
  Item OtherSubvector(unsigned i, std::size_t at) const {
    const std::uint16_t own = Word(offsetof(Area, ownAddress));
    const std::size_t dataStart = offsetof(Area, subvectorData);
    const std::size_t dataLength = std::min<std::size_t>(Word(offsetof(Area, subvectorLength)), kSubvectorData);
    const std::uint16_t offset = Word(at + offsetof(qordd_far_ptr, offset));
    const std::uint16_t selector = Word(at + offsetof(qordd_far_ptr, selector));
    // The list holds addresses, and taking away the offset word of the area's own address turns
    // one into a place in the area: 0x1234 with own 0x1000 is +0x234. The result is kept to 16
    // bits, so an address below the area's wraps to a high number, as 0x0FFE does to 0xFFFE. The
    // selector is shown but not compared.
    const auto within = static_cast<std::uint16_t>(offset - own);
    Item e = Child("other_subvector", "other " + std::to_string(i), at, sizeof(qordd_far_ptr));
    e.shown = FarText(selector, offset);
    e.value = {{"address", e.shown}, {"at", within}};
    e.note = "work area +" + std::to_string(within);
    // An entry must point at the data its length counts, not just into the field. One that does
    // not is returned before its length and key are read.
    if (within < dataStart || within >= dataStart + dataLength) {
      e.anomalies.push_back("points outside the subvector data");
      return e;
    }
    const std::size_t p = within - dataStart;
    e.note += ", subvector data +" + std::to_string(p);
    // Both the length byte and the key byte after it must lie within the data before either is
    // read.
    if (p + 1 < dataLength)
      e.note += Printf(": key 0x%02x", Byte(within + alert::kSubvectorKeyAt)) + ", length " +
                std::to_string(Byte(within));
    return e;
  }

  void Others(const Field& f, std::size_t structAt, Item& item) {
    const unsigned count = Word(structAt + f.aux);
    if (count > kOtherSubvectors) item.anomalies.push_back(Above(count, kOtherSubvectors));
    const unsigned listed = std::min(count, kOtherSubvectors);
    nlohmann::json offsets = nlohmann::json::array();
    for (unsigned i = 0; i < listed; ++i) {
      item.children.push_back(OtherSubvector(i, structAt + f.offset + sizeof(qordd_far_ptr) * i));
      // Each listed entry adds its place here, including one that points outside the data, so the
      // numbers match the children in order.
      offsets.push_back(item.children.back().value["at"]);
    }
    item.shown = std::to_string(listed) + " listed";
    item.value = offsets;
    const std::size_t rest = structAt + f.offset + sizeof(qordd_far_ptr) * listed;
    // When the count fills the list or exceeds it, this span is empty and passes the test.
    if (!AllZero(Bytes(rest, sizeof(qordd_far_ptr) * (kOtherSubvectors - listed))))
      item.anomalies.push_back("entries beyond the count are not zero");
  }

  void Slot(const Field& f, std::size_t structAt, Item& item) {
    // The slot begins with the subvector's own length byte, and f.aux is the key that belongs in
    // it.
    const auto bytes = FieldBytes(f, structAt);
    const std::size_t l = bytes[0];
    const auto key = static_cast<std::uint8_t>(f.aux);
    item.label += std::string(" (") + alert_names::SubvectorLabel(key) + ")";
    // A zero length byte means that no subvector of this key was met. Bytes behind it are then an
    // anomaly and are dumped, as there is no length to decode them by.
    if (l == 0) {
      item.shown = "not met";
      if (!AllZero(bytes)) {
        item.anomalies.push_back("its length byte is 0 but the slot is not zero");
        item.dump.assign(bytes.begin(), bytes.end());
      }
      return;
    }
    item.shown = "length " + std::to_string(l);
    const bool headed = l >= alert::kSubvectorHead;
    // Without a key byte the slot is reported as holding key 0, and a slot with the wrong key is
    // not decoded by that key's layout.
    const unsigned held = headed ? bytes[alert::kSubvectorKeyAt] : 0u;
    if (!headed || held != key)
      item.anomalies.push_back(Printf("holds key 0x%02x", held) + Printf(", not 0x%02x", key));
    else
      DecodeSubvector(bytes.first(l), structAt + f.offset, base_, item);
    // Undecoded may already have dumped the bytes. Otherwise they are added when the slot itself
    // has an anomaly; one on a field below it does not count here.
    if (item.dump.empty() && !item.anomalies.empty()) item.dump.assign(bytes.begin(), bytes.begin() + l);
    item.value = Hex(bytes.first(l));
    // This is a note and not an anomaly, unlike the same finding in the subvector data.
    if (!AllZero(bytes.subspan(l)))
      item.note = Joined(item.note, "bytes beyond its length left by an earlier, longer one");
  }

  std::span<const std::uint8_t> area_;
  std::size_t base_;

  using FieldDecoder = void (Walker::*)(const Field&, std::size_t structAt, Item&);
  // The kind stands beside its decoder only so that EveryKindInItsRow can compare it with the row
  // number. Decode goes by the row alone.
  struct KindDecoder {
    Kind kind;
    FieldDecoder decode;
  };
  // One decoder per kind of field, in the order of the kinds.
  static constexpr KindDecoder kDecoders[] = {
      {Kind::FarAddress, &Walker::FarAddress},
      {Kind::Byte, &Walker::Count},
      {Kind::Code, &Walker::Code},
      {Kind::AlertType, &Walker::AlertType},
      {Kind::Word, &Walker::LowFirstWord},
      {Kind::Constant, &Walker::Constant},
      {Kind::DescriptionCode, &Walker::DescriptionCode},
      {Kind::Bytes, &Walker::HexBytes},
      {Kind::BlockFlag, &Walker::BlockFlag},
      {Kind::Ebcdic, &Walker::EbcdicField},
      {Kind::EbcdicCounted, &Walker::EbcdicCounted},
      {Kind::Reserved, &Walker::Reserved},
      {Kind::CodePointsHighFirst, &Walker::ProbableCauses},
      {Kind::CodePointsHost, &Walker::CausePoints},
      {Kind::CauseBlock, &Walker::Cause},
      {Kind::QualifierSlots, &Walker::StaleSlots},
      {Kind::QualifierEncoding, &Walker::QualifierEncoding},
      {Kind::QualifierData, &Walker::QualifierData},
      {Kind::SubvectorData, &Walker::Subvectors},
      {Kind::OtherList, &Walker::Others},
      {Kind::SubvectorSlot, &Walker::Slot},
      {Kind::CauseKindList, &Walker::CauseKinds},
      {Kind::CountFromOne, &Walker::CountFromOne},
      {Kind::CountUpTo, &Walker::CountUpTo},
  };
};

// Row i must hold the kind numbered i, and there must be as many rows as kinds. A new kind
// therefore needs its decoder at the place of its number, not simply at the end.
constexpr bool Walker::EveryKindInItsRow() {
  for (std::size_t i = 0; i < std::size(kDecoders); ++i)
    if (static_cast<std::size_t>(kDecoders[i].kind) != i) return false;
  return std::size(kDecoders) == work_area::kKinds;
}
// This stands after the class because a constexpr member function cannot be used at compile time
// before its definition.
static_assert(Walker::EveryKindInItsRow(), "a kind of field without its decoder, or out of order");

// The kind's number is used directly as the row, with no search and no check at run time; the
// assertion above is what makes the index valid.
void Walker::Decode(const Field& f, std::size_t structAt, Item& item) {
  (this->*kDecoders[static_cast<std::size_t>(f.kind)].decode)(f, structAt, item);
}

}  // namespace

std::vector<Item> DecodeWorkArea(std::span<const std::uint8_t> area, std::size_t base,
                                 std::vector<std::string>& anomalies) {
  Walker w(area, base);
  // The area is walked as one structure at 0, and the blocks inside it are reached from there
  // through the decoders of their fields.
  return w.Walk(work_area::kWorkArea, 0, anomalies);
}

std::string WorkAreaSummary(std::span<const std::uint8_t> a) {
  constexpr std::size_t kType = offsetof(Area, alertType), kDescription = offsetof(Area, descriptionCode);
  constexpr std::size_t kCount = offsetof(Area, probableCauseCount), kCauses = offsetof(Area, probableCauses);
  constexpr std::size_t kKinds = offsetof(Area, causeKindList), kLength = offsetof(Area, subvectorLength);
  // An area that ends before the first cause block gives an empty summary. The reads of type,
  // description and probable causes below rely on this test and on those fields lying before
  // userCauses; the later parts are tested one by one, so a shortened area gives a shorter line.
  if (a.size() < offsetof(Area, userCauses)) return "";
  std::string s = Printf("type 0x%02x", a[kType]) +
                  Printf(", description 0x%04x", static_cast<unsigned>(a[kDescription] << 8 | a[kDescription + 1]));
  // The count is cut down to the list, as in ProbableCauses, but without a word about it: the
  // summary reports no anomalies.
  const unsigned count = std::min<unsigned>(a[kCount], kCodePoints);
  s += ", probable causes";
  for (unsigned i = 0; i < count; ++i)
    s += Printf(i ? ", %04x" : " %04x", static_cast<unsigned>(a[kCauses + 2 * i] << 8 | a[kCauses + 2 * i + 1]));
  if (a.size() >= kKinds + sizeof(Area::causeKindList)) {
    std::string kinds;
    // An entry that is no cause key is left out here, whereas CauseKinds shows a nonzero one as
    // "?" with an anomaly.
    for (std::size_t i = kKinds; i < kKinds + sizeof(Area::causeKindList); ++i)
      if (const char* n = CauseName(a[i])) kinds += std::string(kinds.empty() ? "" : ", ") + n;
    s += "; " + (kinds.empty() ? std::string("no causes") : kinds);
  }
  if (a.size() >= kLength + sizeof(Area::subvectorLength)) {
    // Low byte first, and given as stored: a length above the size of the data is not cut down as
    // it is in Subvectors.
    const unsigned length = static_cast<unsigned>(a[kLength] | a[kLength + 1] << 8);
    s += "; " + std::to_string(length) + " bytes of subvectors";
  }
  return s;
}

}  // namespace cli
