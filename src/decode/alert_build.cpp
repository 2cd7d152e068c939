// The alert build read back from a work area, step by step in the builder's order:
// block, subvector scan, header fields and their defaults, causes, qualifiers.
#include "decode/alert_build.h"

#include <cstdio>
#include <cstring>

#include "alert/builder.h"
#include "alert/subvector_layout.h"
#include "alert/work_area.h"
#include "decode/alert_code_points.h"
#include "qordd/alert_diagnostics.h"
#include "support/byte_order.h"
#include "text/hex_text.h"
#include "text/text_style.h"
#include "text/words.h"

namespace cli {

namespace {

using Area = alert::AlertWorkArea;
namespace names = alert_names;

// The layout gives each code point list 10 bytes at two bytes a point, so five points; every count
// read from the area is cut to this before it is used as an index.
constexpr std::size_t kCodePoints = alert::kCodePoints;
// The slots are shared out evenly over both lists. With the layout's 30 slots and two lists of
// five that is three for each code point, so point n owns slots 3n to 3n+2.
constexpr std::size_t kSlotsPerCodePoint = alert::kQualifierSlots / (2 * kCodePoints);
// Positions found in the scan count from the start of the subvector data; adding this turns them
// into the work area offsets a step carries.
constexpr std::size_t kDataAt = offsetof(Area, subvectorData);

std::string Hex2(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%02x", v & 0xFF);
  return b;
}

std::string Named(const std::string& what, const std::string& name) {
  return name.empty() ? what : what + " (" + name + ")";
}

// A key without a label comes back as null and is shown as its number alone.
std::string KeyText(std::uint8_t key) {
  const char* label = names::SubvectorLabel(key);
  return label ? Hex2(key) + " (" + label + ")" : Hex2(key);
}

// A subvector the scan met: where it lies in the subvector data, its length and key.
struct Met {
  // Counted from the start of the subvector data, not of the work area, so each use as a step's
  // offset adds kDataAt.
  std::size_t at;
  std::uint8_t length, key;
};

bool HasSlot(std::uint8_t key) {
  for (std::uint8_t k : alert::kSlotKeys)
    if (k == key) return true;
  return false;
}

// Replays one build from the work area it left behind. The same area is held twice: as the raw
// bytes, for positions worked out at run time, and as a typed copy, for named fields. Scan notes
// the last 0x92 and 0x93 subvectors, and the later methods use them to tell where a header field
// came from. Steps pile up in steps_, so an object serves for one call of Steps.
class ReadBack {
 public:
  // The copy takes sizeof w_ bytes without looking at the span's size, so the caller must have
  // checked it; ReadBackBuild does.
  ReadBack(std::span<const std::uint8_t> area, const AlertHeader& block) : bytes_(area), block_(block) {
    std::memcpy(&w_, area.data(), sizeof w_);
  }

  // Scan has to run before Type, Description and ProbableCauses, which read generic_ and
  // probable_. The order is also the order in which the steps are shown.
  std::vector<BuildStep> Steps() {
    if (Abandoned()) return steps_;
    Block();
    Scan();
    Type();
    Description();
    ProbableCauses();
    Causes();
    Kinds();
    return steps_;
  }

 private:
  // The offset is relative to the work area. A code without a value is for a diagnostic whose
  // value the area does not show.
  void Add(const char* step, std::string text, std::size_t at, std::optional<std::uint16_t> code = {},
           std::optional<std::uint16_t> value = {}) {
    steps_.push_back({step, std::move(text), code, value, at});
  }
  // A position past the end reads as zero. A subvector near the end of the data may be too short
  // for the fields looked up in it.
  std::uint8_t Byte(std::size_t at) const { return at < bytes_.size() ? bytes_[at] : 0; }

  // A build the intake gave up before it took the header leaves the header fields zero,
  // which no complete build does.
  bool Abandoned() {
    // All three must be zero, since one nonzero field shows that the header was taken. A test for
    // zero comes out the same in either byte order.
    if (w_.alertType != 0 || w_.probableCauseCount != 0 || support::Load16(w_.descriptionCode) != 0) return false;
    Add("block",
        "abandoned before the block's header was taken: fewer than " + std::to_string(sizeof(qordd_alert_header)) +
            " bytes were readable at the block; only the clearing step's fields are set",
        offsetof(Area, alertType), QORDD_DIAG_BLOCK_TOO_SHORT);
    // Steps stops here, so an abandoned build yields this single step.
    return true;
  }

  // The block's eye-catcher, when the block is known.
  std::string Form() const {
    // Built from the array's own size, because the eye-catcher need not end in a NUL.
    return block_ ? std::string(block_->eye_catcher, sizeof block_->eye_catcher) : std::string();
  }

  // With the caller's block at hand its eye-catcher names the form outright; without it the form
  // has to be inferred from two flag bytes.
  void Block() {
    if (block_) {
      const std::string form = Form();
      return Add("block",
                 std::string(form == "GA" ? "a GA block" : "an " + form + " block: it brings no cause records") +
                     (form == "IN" ? " (block flag " + Hex2(alert::kInBlockFlag) + ")" : ""),
                 offsetof(Area, blockFlag));
    }
    // The flag alone proves nothing, as the host text area may hold the same byte itself. Only
    // when the two differ must the IN value have come from the block's form.
    const std::uint8_t host = w_.hostTextArea[alert::host::kFlag.at];
    if (w_.blockFlag == alert::kInBlockFlag && host != alert::kInBlockFlag)
      Add("block", "an IN block (block flag " + Hex2(alert::kInBlockFlag) + "): it brings no cause records",
          offsetof(Area, blockFlag));
    else
      Add("block", "a GA or AP block: the block flag is the host text area's (" + Hex2(host) + ")",
          offsetof(Area, blockFlag));
  }

  // The subvector data walked as the scan walks it.
  void Scan() {
    // The length word comes from the record and could claim more than the field holds, so it is
    // cut to the field's size to keep the walk inside it.
    const std::size_t length = std::min<std::size_t>(alert::Get16(w_.subvectorLength), alert::kSubvectorDataSize);
    // Throughout the walk p + left equals length.
    std::size_t p = 0, left = length, others = 0;
    std::vector<Met> met;
    alert::SubvectorStep next;
    // The step that ends the walk stays in next, and p and left stay where it stopped; the overrun
    // report after the loop needs all three.
    while ((next = alert::StepAt(w_.subvectorData, p, left)).fit == alert::SubvectorFit::kWhole) {
      met.push_back({p, next.length, Byte(kDataAt + p + alert::kSubvectorKeyAt)});
      left -= next.length;
      p += next.length;
    }
    Add("subvector_data",
        length == 0 ? "no subvector data taken"
                    : std::to_string(length) +
                          " bytes of subvector data taken: " + Plural(met.size(), "subvector", "subvectors"),
        offsetof(Area, subvectorLength));
    // A second pass, because whether a subvector is replaced depends on those that come after it.
    for (std::size_t i = 0; i < met.size(); ++i) {
      const Met& m = met[i];
      // Only later entries are searched. Of two 0x92 subvectors the first is marked as replaced
      // and the second is not.
      const bool replaced = std::any_of(met.begin() + static_cast<std::ptrdiff_t>(i) + 1, met.end(),
                                        [&](const Met& later) { return later.key == m.key; });
      std::string text = "subvector " + KeyText(m.key) + " at data +" + std::to_string(m.at);
      if (!HasSlot(m.key)) {
        // The number counts only subvectors without a slot, from 0, and stops rising when the list
        // is full. The layout's 64 bytes of four-byte far addresses make room for numbers 0 to 15.
        if (others < alert::kOtherSubvectors) {
          Add("subvector", text + ": it has no slot, listed as other " + std::to_string(others++), kDataAt + m.at);
        } else {
          Add("subvector", text + ": it has no slot and the other-subvector list is full: not listed", kDataAt + m.at,
              QORDD_DIAG_OTHER_LIST_FULL, static_cast<std::uint16_t>(m.at));
        }
        // A subvector without a slot is never filed, so the slot text and the notes below do not
        // apply to it.
        continue;
      }
      text += ": filed in its slot" + Filed(m);
      if (replaced) text += "; a later one of its key replaces it";
      Add("subvector", text, kDataAt + m.at);
      // Each later subvector of the key overwrites the note, so after the loop it is the last one,
      // matching the one left in the slot.
      if (m.key == QORDD_SUBVECTOR_GENERIC_ALERT) generic_ = m;
      if (m.key == QORDD_SUBVECTOR_PROBABLE_CAUSES) probable_ = m;
    }
    // Only an overrun is reported; any other end of the walk adds no step. The diagnostic's value
    // is the position in the subvector data, while the step's offset is in the work area.
    if (next.fit == alert::SubvectorFit::kOverruns)
      Add("subvector",
          "the length byte " + std::to_string(next.length) + " at data +" + std::to_string(p) + " exceeds the " +
              std::to_string(left) + " bytes left: the scan ends there",
          kDataAt + p, QORDD_DIAG_SUBVECTOR_OVERRUN, static_cast<std::uint16_t>(p));
  }

  // What filing a subvector of a key with a slot does besides the copy.
  std::string Filed(const Met& m) const {
    // This only words the step. The effects it names are worked out later from generic_, probable_
    // and the cause kind list.
    switch (m.key) {
      case QORDD_SUBVECTOR_GENERIC_ALERT: return "; it gives the alert type and description code";
      case QORDD_SUBVECTOR_PROBABLE_CAUSES: return "; it gives the probable causes";
      case QORDD_SUBVECTOR_USER_CAUSES:
      case QORDD_SUBVECTOR_INSTALL_CAUSES:
      case QORDD_SUBVECTOR_FAILURE_CAUSES: return std::string("; it notes the ") + names::SubvectorLabel(m.key);
      default: return "";
    }
  }

  // The alert type and description code the last 0x92 subvector gave, whatever its
  // length, as the scan takes them.
  std::uint8_t GenericType() const { return Byte(kDataAt + generic_->at + alert::generic::kType); }
  // generic_ must be set: callers test it first in the same condition. The high byte comes first,
  // so bytes 0x12 0x34 give 0x1234.
  unsigned GenericDescription() const {
    const std::size_t at = kDataAt + generic_->at + alert::generic::kDescription;
    return static_cast<unsigned>(Byte(at) << 8 | Byte(at + 1));
  }

  // A header field the 0x92 subvector can give: the subvector's when it gave one, else
  // the block's or the default. `given` is the block's value as shown, when the block
  // is known.
  void FromGenericOrBlock(const char* step, const std::string& shown, std::size_t at, bool fromSubvector,
                          const std::string& given, bool blockGaveZero, bool isDefault) {
    // The sources are tried from the surest down: a nonzero value from the subvector, then the
    // known block, then a guess from the value itself.
    if (fromSubvector) return Add(step, shown + ": the 0x92 subvector's, which replaces the block's" + given, at);
    // With a subvector met, this line is reached only when its field was zero, so the note
    // explains why it did not win.
    const std::string why = generic_ ? " (the 0x92 subvector's is 0)" : "";
    if (block_)
      return Add(step, shown + (blockGaveZero ? ": the default, since the block gave 0" : ": the block's") + why, at);
    // Without the block, a value equal to the default could have either source, so the step names
    // both. Any other value can only be the block's.
    if (isDefault) return Add(step, shown + ": the block's, or the default when the block gave 0" + why, at);
    Add(step, shown + ": the block's" + why, at);
  }

  // The test of generic_ comes before GenericType, which reads through it.
  void Type() {
    const std::uint8_t type = w_.alertType;
    FromGenericOrBlock("alert_type", Named("alert type " + Hex2(type), names::AlertTypeLabel(type)),
                       offsetof(Area, alertType), generic_ && GenericType() != 0,
                       block_ ? " " + Hex2(block_->alert_type) : "", block_ && block_->alert_type == 0,
                       type == alert::kDefaultAlertType);
  }

  void Description() {
    const unsigned code = static_cast<unsigned>(w_.descriptionCode[0] << 8 | w_.descriptionCode[1]);
    // Zero also stands for an unknown block. That does no harm, because FromGenericOrBlock looks
    // at blockGaveZero only when the block is known.
    const std::uint16_t blockCode = block_ ? block_->description : 0;
    FromGenericOrBlock(
        "description_code",
        Named("description code " + HexWord(code), names::DescriptionClass(static_cast<std::uint16_t>(code))),
        offsetof(Area, descriptionCode), generic_ && GenericDescription() != 0, block_ ? " " + HexWord(blockCode) : "",
        blockCode == 0, code == alert::kDefaultDescription);
  }

  // Sources are tried in the builder's order of preference: a 0x93 subvector first, then the known
  // block, then what the stored list alone can tell.
  void ProbableCauses() {
    const std::size_t count = std::min<std::size_t>(w_.probableCauseCount, kCodePoints);
    std::string list;
    for (std::size_t i = 0; i < count; ++i)
      list += (i ? ", " : "") +
              HexWord(static_cast<unsigned>(w_.probableCauses[2 * i] << 8 | w_.probableCauses[2 * i + 1]));
    const std::string shown = "probable " + std::string(count == 1 ? "cause " : "causes ") + list;
    const std::size_t at = offsetof(Area, probableCauseCount);
    // The default is a list of exactly one code point, so a longer list that merely starts with
    // that value does not count.
    const bool isDefault = count == 1 &&
                           support::Load16(w_.probableCauses, support::kHighFirst) == alert::kDefaultProbableCause;
    if (probable_) {
      const std::size_t head = alert::kSubvectorHead;
      // The head is taken off before halving, and a length below it gives 0 rather than wrapping
      // round. An odd last byte is dropped: 7 bytes after the head make three code points.
      const std::size_t given = probable_->length >= head ? (probable_->length - head) / 2 : 0;
      if (given == 0)
        return Add("probable_causes", shown + ": the default, since the 0x93 subvector holds no code point", at);
      return Add("probable_causes",
                 shown + ": the 0x93 subvector's, which replace" + (count == 1 ? "s" : "") + " the block's" +
                     (given > kCodePoints ? "; those beyond the fifth are not taken" : ""),
                 at);
    }
    if (block_) {
      const unsigned given = block_->probable_cause_count;
      // Too many causes lead to the default, not to a cut list, unlike the subvector's above,
      // where the first five are kept.
      if (given > kCodePoints)
        return Add("probable_causes",
                   shown + ": the default, since the block gave " + std::to_string(given) + ", more than " +
                       std::to_string(QORDD_MAX_PROBABLE_CAUSES),
                   at, QORDD_DIAG_PROBABLE_CAUSE_COUNT, static_cast<std::uint16_t>(given));
      return Add("probable_causes", shown + (given == 0 ? ": the default, since the block gave none" : ": the block's"),
                 at);
    }
    if (isDefault)
      return Add("probable_causes",
                 shown + ": the block's, or the default when the block gave none or more than " +
                     std::to_string(QORDD_MAX_PROBABLE_CAUSES) + " (" + HexWord(QORDD_DIAG_PROBABLE_CAUSE_COUNT) + ")",
                 at);
    Add("probable_causes", shown + ": the block's", at);
  }

  // A stored count of zero has several reasons, told apart by the block when it is known and by
  // the block flag otherwise. A nonzero count leads to one set of steps for each cause block that
  // was filled.
  void Causes() {
    const std::size_t at = offsetof(Area, causeRecordCount);
    const unsigned records = w_.causeRecordCount;
    if (records == 0 && block_) {
      const unsigned declared = block_->cause_record_count;
      std::string none = "no cause records given";
      std::optional<std::uint16_t> code, value;
      // The form is tested before the limit, so a block that brings no records is not reported for
      // declaring too many.
      if (Form() != "GA" && declared != 0) {
        none = "the block declares " + Plural(declared, "cause record", "cause records") + ", which an " + Form() +
               " block does not bring";
      } else if (declared > QORDD_MAX_CAUSE_RECORDS) {
        none = "the block declares " + std::to_string(declared) + " cause records, more than " +
               std::to_string(QORDD_MAX_CAUSE_RECORDS) + ": none taken";
        code = QORDD_DIAG_CAUSE_RECORD_COUNT;
        value = static_cast<std::uint16_t>(declared);
      }
      return NoCauseRecords(none, at, code, value);
    }
    // Without the block the declared count is unknown, so the diagnostic is only mentioned in the
    // text and not set as the step's code.
    if (records == 0) {
      const std::string none = w_.blockFlag == alert::kInBlockFlag
                                   ? "no cause records: the block's form brings none"
                                   : "no cause records given (or more than " + std::to_string(QORDD_MAX_CAUSE_RECORDS) +
                                         " declared: " + HexWord(QORDD_DIAG_CAUSE_RECORD_COUNT) + ")";
      return NoCauseRecords(none, at, {}, {});
    }
    Add("cause_records", Plural(records, "cause record", "cause records") + " given", at);
    bool any = false;
    for (const alert::CauseKind& k : alert::kCauseKinds) {
      const auto block = bytes_.subspan(k.at, sizeof(alert::CauseBlock));
      // A block that is still all zeros is taken as one no record filled, and gets no steps.
      if (std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0; })) continue;
      any = true;
      CauseBlock(k);
    }
    // Records were counted but no block was filled. The area does not show which of the two reads
    // failed, so both codes go into the text and neither is set as the step's code.
    if (!any)
      Add("cause_records",
          "none of them was taken: the array of their addresses (" + HexWord(QORDD_DIAG_CAUSE_ARRAY_UNREADABLE) +
              ") or each record (" + HexWord(QORDD_DIAG_CAUSE_RECORD_UNREADABLE) + ") could not be read",
          at);
  }

  // Without cause records the failure causes get their defaults, unless a 0x96
  // subvector was met.
  void NoCauseRecords(const std::string& none, std::size_t at, std::optional<std::uint16_t> code,
                      std::optional<std::uint16_t> value) {
    // A filed subvector begins with its length byte, so a nonzero first byte in the slot shows
    // that one was met.
    if (w_.slots[alert::kSlot96][0] != 0)
      return Add("cause_records", none + "; a 0x96 subvector was met, so the failure causes get no default", at, code,
                 value);
    const alert::CauseDefaults d = alert::kFailureCauseDefaults;
    Add("cause_records",
        none + ": the failure causes get the defaults " + HexWord(d.first) + " and " + HexWord(d.second), at, code,
        value);
  }

  // Code point n of a cause block (0 to 4 the first list, 5 to 9 the second), as stored: host order.
  static std::uint16_t Point(const alert::CauseBlock& b, std::size_t n) {
    // For example, n = 7 is the third entry of the second list, at byte 4. The highest offset is
    // 8, so the two bytes lie within the list's ten and value() has something to return.
    const std::uint8_t* list = n < kCodePoints ? b.firstList : b.secondList;
    return support::Load16(std::span<const std::uint8_t>(list, 2 * kCodePoints), 2 * (n % kCodePoints)).value();
  }

  void CauseBlock(const alert::CauseKind& k) {
    const alert::CauseBlock& b = alert::BlockOf(w_, k);
    const std::uint8_t key = k.key;
    const std::size_t blockAt = k.at;
    const names::Named* named = names::Find(names::kSubvectors, key);
    const char* step = named ? named->name : "causes";
    // Each key in kCauseKinds needs a label here, since a std::string cannot be made from a null
    // pointer.
    const std::string kind = names::SubvectorLabel(key);
    // Point knows only five entries a list, so the stored counts are cut before they steer any
    // loop.
    const std::size_t first = std::min<std::size_t>(b.firstCount, kCodePoints);
    const std::size_t second = std::min<std::size_t>(b.secondCount, kCodePoints);
    std::string text = kind + " from a cause record: causes";
    for (std::size_t i = 0; i < first; ++i) text += (i ? ", " : " ") + HexWord(Point(b, i));
    text += "; recommended actions";
    for (std::size_t i = 0; i < second; ++i) text += (i ? ", " : " ") + HexWord(Point(b, kCodePoints + i));
    text += "; " + Plural(b.qualifierCount, "qualifier", "qualifiers") + " declared";
    Add(step, text, blockAt);
    const alert::CauseDefaults d = k.defaults;
    // The area holds no mark for a default, so it is recognised by a list of one with that value.
    // A record could have given the same point itself, so the text says only what the value is.
    if (first == 1 && Point(b, 0) == d.first)
      Add(step, kind + ": cause " + HexWord(d.first) + " is the default an empty list gets",
          blockAt + offsetof(alert::CauseBlock, firstList));
    if (second == 1 && Point(b, kCodePoints) == d.second)
      Add(step, kind + ": recommended action " + HexWord(d.second) + " is the default an empty list gets",
          blockAt + offsetof(alert::CauseBlock, secondList));
    Qualifiers(step, kind, b, blockAt, first, second);
  }

  // The qualifiers handed out as the builder hands them: in code point order, the
  // first list then the second, each code point taking as many as its first digit
  // says when that many are still there.
  void Qualifiers(const char* step, const std::string& kind, const alert::CauseBlock& b, std::size_t blockAt,
                  std::size_t first, std::size_t second) {
    // next is the first qualifier record not yet handed out, and next + available stays equal to
    // the declared count.
    std::size_t available = b.qualifierCount, next = 0;
    for (std::size_t n = 0; n < 2 * kCodePoints; ++n) {
      // Skips the unused places of both lists: with two points in the first and one in the second,
      // n takes the values 0, 1 and 5.
      if (n < kCodePoints ? n >= first : n - kCodePoints >= second) continue;
      const std::uint16_t cp = Point(b, n);
      const auto takes = static_cast<std::size_t>(alert::QualifierCount(cp));
      if (takes == 0) continue;
      const std::string point = kind + ": code point " + std::to_string(n) + " (" + HexWord(cp) + ")";
      // It is all or nothing, and the walk goes on: with two left, a point that takes three gets
      // none, and a later one that takes one still gets the next record.
      if (takes > available) {
        Add(step,
            point + " takes " + Plural(takes, "qualifier", "qualifiers") + ", " + Plural(available, "is", "are") +
                " left: it gets none",
            blockAt);
        continue;
      }
      std::string slots;
      // Slots follow from the code point's place, records from the running count. If point 5 takes
      // two and next is 1, records 1 to 2 go into slots 15 and 16.
      for (std::size_t j = 0; j < takes; ++j) slots += (j ? ", " : "") + std::to_string(kSlotsPerCodePoint * n + j);
      Add(step,
          point + " takes qualifier record" + (takes == 1 ? " " : "s ") + std::to_string(next) +
              (takes == 1 ? "" : " to " + std::to_string(next + takes - 1)) + " into slot" + (takes == 1 ? " " : "s ") +
              slots,
          blockAt);
      // Runs after the step that names the slots, because the steps Slot adds give a slot number
      // but not the kind.
      for (std::size_t j = 0; j < takes; ++j) Slot(step, b, blockAt, kSlotsPerCodePoint * n + j);
      next += takes;
      available -= takes;
    }
    // The diagnostic's value packs both counts, those left in the high byte and those declared in
    // the low one: 2 left of 5 gives 0x0205.
    if (available > 0)
      Add(step,
          kind + ": " + Plural(available, "qualifier", "qualifiers") + " left over of " +
              std::to_string(b.qualifierCount) + " declared",
          blockAt, QORDD_DIAG_QUALIFIERS_LEFT_OVER, static_cast<std::uint16_t>(available << 8 | b.qualifierCount));
  }

  // What a filled slot shows of the builder's checks of its qualifier.
  void Slot(const char* step, const alert::CauseBlock& b, std::size_t blockAt, std::size_t s) {
    const alert::QualifierSlot& slot = b.slots[s];
    // By the layout, slot 16 of the user causes is at 545 + 23 + 16 * 48 = 1336.
    const std::size_t at = blockAt + offsetof(alert::CauseBlock, slots) + s * sizeof slot;
    const std::string name = "slot " + std::to_string(s);  // the kind is in the step before
    // Tested before the encoding, so that a fallback slot is reported as unreadable and not by the
    // contents it was filled with.
    if (alert::IsFallbackSlot(bytes_.subspan(at).first<sizeof slot>()))
      Add(step,
          name + " is the fallback slot: the qualifier record or its " + std::to_string(QORDD_QUALIFIER_DATA_REACH) +
              " data bytes could not be read",
          at, QORDD_DIAG_QUALIFIER_UNREADABLE);
    else if (slot.encoding == QORDD_QUALIFIER_TEXT && slot.length == 0)
      Add(step, name + ": the qualifier's text has no NUL within its readable bytes", at, QORDD_DIAG_TEXT_UNTERMINATED);
    else if (slot.encoding != 0 && slot.encoding != alert::kEbcdicTextEncoding)
      Add(step,
          name + ": the qualifier's type " + Hex2(slot.encoding) + " is neither " +
              std::to_string(QORDD_QUALIFIER_BYTES) + " nor " + std::to_string(QORDD_QUALIFIER_TEXT),
          at, QORDD_DIAG_QUALIFIER_TYPE, slot.encoding);
  }

  void Kinds() {
    std::string text;
    // Zero marks an unused entry of the list and is passed over.
    for (std::uint8_t k : w_.causeKindList)
      if (k != 0) text += (text.empty() ? "" : ", ") + KeyText(k);
    Add("cause_kinds", text.empty() ? "no cause kind noted" : "cause kinds noted, as first met: " + text,
        offsetof(Area, causeKindList));
  }

  // A view of the caller's bytes, not a copy.
  std::span<const std::uint8_t> bytes_;
  // Refers to the caller's optional, which must outlive this object; ReadBackBuild uses the object
  // within a single expression.
  const AlertHeader& block_;
  Area w_;
  // Set by Scan alone; empty means that no whole subvector of that key was met.
  std::optional<Met> generic_, probable_;
  std::vector<BuildStep> steps_;
};

}  // namespace

// The size must match exactly, so a longer area is turned away as well. A read back always adds at
// least one step, so an empty result can only mean a wrong size.
std::vector<BuildStep> ReadBackBuild(std::span<const std::uint8_t> area, const AlertHeader& block) {
  if (area.size() != sizeof(Area)) return {};
  return ReadBack(area, block).Steps();
}

namespace {

// An entry's offset points at its header; its data, which step offsets count from, starts this
// many bytes later.
constexpr std::size_t kEntryHeader = sizeof(qordd_entry_header);

std::string StepText(const BuildStep& s) {
  std::string out = "  " + s.text;
  // A value is printed only together with its code.
  if (s.code) out += " [" + HexWord(*s.code) + (s.value ? " value " + HexWord(*s.value) : "") + "]";
  return out + "\n";
}

}  // namespace

std::string BuildStepsText(const Record& record, const AlertHeader& block) {
  std::string out;
  for (const Entry& e : record.entries) {
    if (e.key != QORDD_KEY_ALERT_WORK_AREA) continue;
    const std::size_t at = e.offset + kEntryHeader;
    const std::vector<BuildStep> steps = ReadBackBuild(e.data, block);
    std::string heading = "alert build, read back from the work area at record offset ";
    AppendOffset(heading, at, 0);
    out += Heading(heading + (block ? " and the probe's alert block" : "") + ":") + "\n";
    // Tells a work area of the wrong size apart from a record without one, which gives no text at
    // all.
    if (steps.empty()) out += "  not read back: the work area is not whole\n";
    for (const BuildStep& s : steps) out += StepText(s);
  }
  return out;
}

// The steps of all work areas go into one flat array, and an area of the wrong size adds nothing
// to it. A missing code or value becomes null, so each object has the same keys.
nlohmann::json BuildStepsJson(const Record& record, const AlertHeader& block) {
  nlohmann::json steps = nlohmann::json::array();
  for (const Entry& e : record.entries) {
    if (e.key != QORDD_KEY_ALERT_WORK_AREA) continue;
    // Turns a step's place in the work area into its place in the record; the JSON gives both, as
    // at and offset.
    const std::size_t base = e.offset + kEntryHeader;
    for (const BuildStep& s : ReadBackBuild(e.data, block))
      steps.push_back({{"step", s.step},
                       {"text", s.text},
                       {"code", s.code ? nlohmann::json(*s.code) : nlohmann::json()},
                       {"value", s.value ? nlohmann::json(*s.value) : nlohmann::json()},
                       {"at", s.at},
                       {"offset", base + s.at}});
  }
  return steps;
}

}  // namespace cli
