// The alert's subvectors by key: each key's layout decoded by a function of its own.
#include "decode/subvector_decoder.h"

#include <cstdio>
#include <string>

#include "alert/subvector_layout.h"
#include "decode/alert_code_points.h"
#include "text/hex_text.h"

namespace cli {

namespace {

namespace names = alert_names;

// The generic alert data's fields; the builder takes the alert type and description
// code whatever the subvector's length.
constexpr std::size_t kFlagsAt = alert::generic::kFlags, kTypeAt = alert::generic::kType;
constexpr std::size_t kDescriptionAt = alert::generic::kDescription;
constexpr std::size_t kIdAt = alert::generic::kId, kIdEnd = alert::generic::kEnd;
constexpr std::size_t kGenericAlertTaken = alert::generic::kTaken;
constexpr std::size_t kFlagsSize = sizeof alert::GenericAlertData::flags;
constexpr std::size_t kDescriptionSize = sizeof alert::GenericAlertData::description;
// Subvectors and subfields alike begin with their length and key bytes.
constexpr std::size_t kHead = alert::kSubvectorHead;
constexpr std::size_t kKeyAt = alert::kSubvectorKeyAt;
constexpr std::size_t kMostProbableCauses = alert::kCodePoints;

std::string Printf(const char* fmt, unsigned long v) {
  char b[32];
  std::snprintf(b, sizeof b, fmt, v);
  return b;
}

// Adds the separator only when both sides have text, so a note can be built up from an empty
// string: "" and "bit 3" give "bit 3", and a further "bit 5" gives "bit 3, bit 5".
std::string Joined(const std::string& a, const std::string& sep, const std::string& b) {
  return a.empty() ? b : b.empty() ? a : a + sep + b;
}

// The subvector's bytes and where they lie.
struct View {
  std::span<const std::uint8_t> bytes;
  std::size_t at, base;

  // `from` counts from the subvector's length byte. With at 100 and base 40, a field at 4 gets
  // `within` 104, its place in the work area, and `offset` 144, its place in the record. Nothing
  // is checked against the bytes present; that is up to the caller.
  Item Field(const char* name, std::string label, std::size_t from, std::size_t length) const {
    Item i;
    i.name = name;
    i.label = std::move(label);
    i.offset = base + at + from;
    i.length = length;
    i.within = at + from;
    return i;
  }
  // Reads bytes i and i + 1 without a check, so callers first make sure, through Has or their own
  // length test, that both are there. Bytes 0x12 0x34 give 0x1234.
  unsigned HighFirst(std::size_t i) const { return static_cast<unsigned>(bytes[i] << 8 | bytes[i + 1]); }
  bool Has(std::size_t end) const { return end <= bytes.size(); }
};

// A run of code points, two bytes each, high byte first, from `from` to `end`; those
// from place `taken` on are noted as not taken.
Item CodePoints(const View& v, const char* name, std::string label, std::size_t from, std::size_t end,
                std::size_t taken = SIZE_MAX) {
  Item list = v.Field(name, std::move(label), from, end - from);
  nlohmann::json points = nlohmann::json::array();
  // An odd last byte never becomes a point. From 2 to 7 the points are at 2 and 4, and byte 6 is
  // left to the anomaly below.
  for (std::size_t p = from, i = 0; p + 2 <= end; p += 2, ++i) {
    const unsigned cp = v.HighFirst(p);
    points.push_back(cp);
    list.shown = Joined(list.shown, ", ", HexWord(cp));
    Item point = v.Field("code_point", "code point " + std::to_string(i), p, 2);
    point.shown = HexWord(cp);
    point.value = cp;
    if (i >= taken) point.note = "beyond the first " + std::to_string(taken) + ": not taken";
    list.children.push_back(std::move(point));
  }
  if (list.shown.empty()) list.shown = "none";
  list.value = points;
  if ((end - from) % 2 != 0) list.anomalies.push_back("its last byte is half a code point");
  return list;
}

void Flags(const View& v, Item& sv) {
  Item f = v.Field("flags", "flags", kFlagsAt, kFlagsSize);
  const unsigned flags = v.HighFirst(kFlagsAt);
  f.shown = HexWord(flags);
  f.value = flags;
  // Numbered as the architecture numbers bits: bit 0 is the high-order bit of byte 2.
  for (unsigned bit = 0; bit < 16; ++bit)
    if (flags & (0x8000u >> bit)) f.note = Joined(f.note, ", ", "bit " + std::to_string(bit));
  // For flags 0xA000 the note reads "bit 0, bit 2 set".
  f.note = f.note.empty() ? "no bit set" : f.note + " set";
  sv.children.push_back(std::move(f));
}

void AlertType(const View& v, Item& sv) {
  Item t = v.Field("alert_type", "alert type", kTypeAt, 1);
  const std::uint8_t type = v.bytes[kTypeAt];
  t.shown = Printf("0x%02lx", type);
  t.value = type;
  t.note = type == 0 ? "0: the block's alert type stands" : names::AlertTypeLabel(type);
  if (type != 0) t.note = Joined(t.note, "; ", "replaces the block's alert type");
  sv.children.push_back(std::move(t));
}

void Description(const View& v, Item& sv) {
  Item d = v.Field("description_code", "alert description code", kDescriptionAt, kDescriptionSize);
  const unsigned code = v.HighFirst(kDescriptionAt);
  d.shown = HexWord(code);
  d.value = code;
  d.note = code == 0 ? "0: the block's description code stands"
                     : Joined(names::DescriptionClass(static_cast<std::uint16_t>(code)), "; ",
                              "replaces the block's description code");
  sv.children.push_back(std::move(d));
}

// Where the alert ID number lies, as the notes name it.
std::string IdBytes() { return "bytes " + std::to_string(kIdAt) + " to " + std::to_string(kIdEnd - 1); }

void GenericAlertData(const View& v, Item& sv) {
  const std::size_t length = v.bytes.size();
  if (length < kGenericAlertTaken) {
    sv.anomalies.push_back("shorter than the " + std::to_string(kGenericAlertTaken) +
                           " bytes that hold the alert type and description code: the builder took its bytes " +
                           std::to_string(kTypeAt) + " to " + std::to_string(kGenericAlertTaken - 1) +
                           " from what follows it");
  }
  // Each field is shown only when its own last byte is present, so a short subvector gives the
  // fields it holds whole and no read goes past its end.
  if (v.Has(kFlagsAt + kFlagsSize)) Flags(v, sv);
  if (v.Has(kTypeAt + 1)) AlertType(v, sv);
  if (v.Has(kDescriptionAt + kDescriptionSize)) Description(v, sv);
  if (v.Has(kIdEnd)) {
    Item id = v.Field("alert_id", "alert ID number", kIdAt, kIdEnd - kIdAt);
    // The four bytes are read as two words, the high one first: 0x1234 and 0x5678 make 0x12345678.
    const unsigned long n = static_cast<unsigned long>(v.HighFirst(kIdAt)) << 16 | v.HighFirst(kIdAt + 2);
    id.shown = Printf("0x%08lx", n);
    id.value = n;
    sv.children.push_back(std::move(id));
  } else if (length > kIdAt) {
    sv.anomalies.push_back("its alert ID number (" + IdBytes() + ") is cut short at " + std::to_string(length) +
                           " bytes");
  } else if (length == kIdAt) {
    // Ending exactly where the ID would begin is only noted, since nothing is cut. One byte more
    // makes it a broken ID and an anomaly.
    sv.note = Joined(sv.note, "; ", "no alert ID number (" + IdBytes() + ")");
  }
  if (length > kIdEnd) {
    Item more = v.Field("more", "bytes after the alert ID number", kIdEnd, length - kIdEnd);
    const auto rest = v.bytes.subspan(kIdEnd);
    more.shown = std::to_string(rest.size()) + " bytes";
    more.value = Hex(rest);
    more.dump.assign(rest.begin(), rest.end());
    sv.children.push_back(std::move(more));
  }
}

void ProbableCauses(const View& v, Item& sv) {
  const std::size_t length = v.bytes.size();
  // A single byte after the head meets this test and still goes on to CodePoints, so the subvector
  // gets this anomaly and its list the one about half a code point.
  if (length < kHead + 2)
    sv.anomalies.push_back("holds no code point: the builder takes the count 0, and the default 0x" +
                           Printf("%04lx", alert::kDefaultProbableCause) + " applies");
  // With nothing after the head there is no list to add, and the anomaly above is all there is to
  // say.
  if (length <= kHead) return;
  // Points from place kMostProbableCauses on are still listed, each with a note that it was not
  // taken.
  sv.children.push_back(CodePoints(v, "code_points", "probable cause code points", kHead, length, kMostProbableCauses));
}

// A subfield of a cause subvector at `p`: its code points, or its bytes.
Item CauseSubfield(const View& v, std::size_t p, std::size_t length) {
  const std::uint8_t key = v.bytes[p + kKeyAt];
  const names::Named* named = names::Find(names::kCauseSubfields, key);
  Item f = v.Field(named ? named->name : "subfield", named ? named->label : Printf("subfield 0x%02lx", key), p, length);
  if (key == names::kCauseCodePoints || key == names::kRecommendedActions) {
    // The list is built as an item of its own, then its parts are moved into `f`, so the code
    // points become direct children of the subfield without an unlabelled level between.
    Item list = CodePoints(v, "code_points", "", p + kHead, p + length);
    f.shown = list.shown;
    f.value = list.value;
    f.anomalies = std::move(list.anomalies);
    f.children = std::move(list.children);
    // Assigning the note loses nothing, because CodePoints was called without `taken` and so left
    // the notes empty.
    for (Item& point : f.children) point.note = names::QualifierRule(point.value.get<std::uint16_t>());
    return f;
  }
  const auto body = v.bytes.subspan(p + kHead, length - kHead);
  f.shown = std::to_string(body.size()) + " bytes";
  f.value = Hex(body);
  f.dump.assign(body.begin(), body.end());
  return f;
}

void CauseSubfields(const View& v, Item& sv) {
  const std::size_t length = v.bytes.size();
  // The step is the subfield's own length, added at the end of the body. The check below keeps it
  // at kHead or more, so p moves on each time round. In a subvector of 10 bytes with a head of 2,
  // two subfields of 4 bytes are met at 2 and 6, and p ends at 10.
  for (std::size_t p = kHead; p < length;) {
    const std::size_t l = v.bytes[p];
    if (l < kHead || p + l > length) {
      sv.anomalies.push_back("the subfield at byte " + std::to_string(p) + " claims " + std::to_string(l) + " bytes" +
                             (l < kHead ? ", less than its length and key"
                                        : ", the subvector has " + std::to_string(length - p) + " left"));
      // The next subfield can only be found through this one's length, so a bad length ends the
      // walk. The subfields decoded before it stay.
      return;
    }
    sv.children.push_back(CauseSubfield(v, p, l));
    p += l;
  }
}

// A layout the tool does not take apart: the bytes, with EBCDIC characters beside
// them, since the architecture's texts are EBCDIC.
void Undecoded(const View& v, Item& sv) {
  sv.dump.assign(v.bytes.begin(), v.bytes.end());
  sv.ebcdic = true;
}

}  // namespace

void DecodeSubvector(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t base, Item& sv) {
  // The hex text is set before any choice by key, so a subvector that is cut short or has an
  // unknown key carries it too.
  sv.value = Hex(bytes);
  const View v{bytes, at, base};
  // This has to come before the switch: with fewer bytes than a head there is no key byte to read.
  if (bytes.size() < kHead) return Undecoded(v, sv);
  switch (bytes[kKeyAt]) {
    case QORDD_SUBVECTOR_GENERIC_ALERT: return GenericAlertData(v, sv);
    case QORDD_SUBVECTOR_PROBABLE_CAUSES: return ProbableCauses(v, sv);
    case QORDD_SUBVECTOR_USER_CAUSES:
    case QORDD_SUBVECTOR_INSTALL_CAUSES:
    case QORDD_SUBVECTOR_FAILURE_CAUSES: return CauseSubfields(v, sv);
    default: return Undecoded(v, sv);
  }
}

}  // namespace cli
