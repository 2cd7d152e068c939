/*
 * Walks a record's bytes from offset 0, one length-prefixed entry after another, and builds a tree
 * of items with a shown text, a machine value and a note. DecodeRecord drives the walk:
 * DecodeEntry frames one entry and looks its key up, then DecodeData picks the decoder from a
 * table indexed by the key's encoding. What is wrong is added to the anomalies of the item or
 * record where it shows, and decoding goes on unless the next entry can no longer be located. The
 * contents mask check and the timestamp run last, because they read the finished entries.
 */
#include "decode/decoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "alert/work_area.h"
#include "support/byte_order.h"
#include "support/ebcdic.h"
#include "text/hex_text.h"
#include "text/text_style.h"

namespace cli {

namespace {

// Serves both as the least length an entry may claim and as the distance from an entry's offset to
// its data.
constexpr std::size_t kHeader = sizeof(qordd_entry_header);
constexpr std::size_t kRecordCapacity = QORDD_RECORD_CAPACITY;
constexpr std::size_t kWorkAreaSize = sizeof(alert::AlertWorkArea);

// The format must hold exactly one conversion, of unsigned long long width such as %llx; the
// parameter type widens narrower arguments to match. Results over 127 characters are cut.
std::string Format(const char* fmt, unsigned long long v) {
  char b[128];
  std::snprintf(b, sizeof b, fmt, v);
  return b;
}

// A text's characters: those before the first NUL, and whether the data is exactly
// them and their NUL.
struct TextData {
  // A view into the caller's bytes, not a copy, so a TextData must not outlive the data it was
  // split from.
  std::span<const std::uint8_t> chars;
  bool terminated = false;
  std::size_t after = 0;  // bytes after the NUL
};

// The bytes 31 32 00 00 give the characters "12", terminated, with 1 byte after. Without a NUL all
// the data counts as characters and after stays 0; empty data is thus an unterminated empty text.
TextData SplitText(std::span<const std::uint8_t> data) {
  const auto nul = std::find(data.begin(), data.end(), std::uint8_t{0});
  TextData t;
  t.chars = data.first(static_cast<std::size_t>(nul - data.begin()));
  t.terminated = nul != data.end();
  t.after = t.terminated ? static_cast<std::size_t>(data.end() - nul - 1) : 0;
  return t;
}

std::string CharsString(std::span<const std::uint8_t> chars) { return std::string(chars.begin(), chars.end()); }

void TextAnomalies(const TextData& t, Item& item) {
  if (!t.terminated) item.anomalies.push_back("text has no NUL at its end");
  if (t.after > 0) item.anomalies.push_back(std::to_string(t.after) + " bytes after the text's NUL");
}

void DecodeText(std::span<const std::uint8_t> data, Item& item) {
  const TextData t = SplitText(data);
  item.shown = Quote(t.chars);
  item.value = CharsString(t.chars);
  TextAnomalies(t, item);
}

// Number text: digits of the radix, lower-case letters, no leading zeros, a NUL.
std::optional<std::uint32_t> DecodeNumber(std::span<const std::uint8_t> data, unsigned radix, Item& item) {
  // Nothing is returned when no number could be read, and item.value then stays null while
  // item.shown still quotes the text. A missing NUL, bytes after it or a leading zero are told,
  // but the number is still returned.
  const TextData t = SplitText(data);
  item.shown = Quote(t.chars);
  TextAnomalies(t, item);
  if (t.chars.empty()) {
    item.anomalies.push_back("number text has no digits");
    return std::nullopt;
  }
  // Wider than the result on purpose: v is at most 0xFFFFFFFF before each step, so v * radix + d
  // cannot wrap, and the check after each digit stops a long text early.
  std::uint64_t v = 0;
  for (std::uint8_t c : t.chars) {
    // 99 is above both radixes in use, 10 and 16, so a character that is neither a digit nor a
    // lower-case letter fails the test below. So does 'g' in radix 16, being 16, and 'a' in radix
    // 10, being 10.
    unsigned d = 99;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'a' && c <= 'z') d = c - 'a' + 10u;
    if (d >= radix) {
      item.anomalies.push_back(Quote(std::span(&c, 1)) + " is not a digit of number text in radix " +
                               std::to_string(radix));
      return std::nullopt;
    }
    // "1f" in radix 16 gives 1, then 1 * 16 + 15 = 31.
    v = v * radix + d;
    if (v > 0xFFFFFFFFull) {
      item.anomalies.push_back("number text beyond 32 bits");
      return std::nullopt;
    }
  }
  // A lone "0" is the proper text for zero, hence the size test.
  if (t.chars.size() > 1 && t.chars[0] == '0') item.anomalies.push_back("number text with a leading zero");
  item.value = v;
  return static_cast<std::uint32_t>(v);
}

// True for no characters at all, so the caller has to test the length as well.
bool AllDigits(std::span<const std::uint8_t> chars) {
  return std::all_of(chars.begin(), chars.end(), [](std::uint8_t c) { return c >= '0' && c <= '9'; });
}

void DecodeFixedDigits(std::span<const std::uint8_t> data, bool date, Item& item) {
  const TextData t = SplitText(data);
  item.shown = Quote(t.chars);
  item.value = CharsString(t.chars);
  TextAnomalies(t, item);
  // Only the form is tested here, not the ranges: "20241399" passes and is noted as 2024-13-99.
  // Timestamp is where months, days and hours are bounded.
  if (t.chars.size() != 8 || !AllDigits(t.chars)) {
    item.anomalies.push_back(std::string("not the 8 digits of a ") + (date ? "date (YYYYMMDD)" : "time (HHMMSShh)"));
    return;
  }
  const std::string s = CharsString(t.chars);
  // "20240131" becomes 2024-01-31, and the time "13450927" becomes 13:45:09.27.
  item.note = date ? s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2)
                   : s.substr(0, 2) + ":" + s.substr(2, 2) + ":" + s.substr(4, 2) + "." + s.substr(6, 2);
}

void DecodeMask(std::span<const std::uint8_t> data, Item& item) {
  const auto mask = DecodeNumber(data, 16, item);
  if (!mask) return;
  // Collects the bits of every row, so that what is left of the mask afterwards belongs to no row.
  std::uint32_t known = 0;
  for (const MaskBit& b : kMaskBits) {
    known |= b.bits;
    // A row may cover several bits. For a row of 0x6, a mask with both bits adds the name to the
    // note, one with only 0x2 is an anomaly, and one with neither says nothing.
    const std::uint32_t set = *mask & b.bits;
    if (set == b.bits)
      item.note += std::string(item.note.empty() ? "" : ", ") + b.name;
    else if (set != 0)
      item.anomalies.push_back(Format("bits 0x%llx go together", b.bits));
  }
  if (*mask & ~known) item.anomalies.push_back(Format("bits 0x%llx are never set", *mask & ~known));
  if (!(*mask & QORDD_MASK_ALWAYS)) item.anomalies.push_back(Format("bit 0x%llx is always set", QORDD_MASK_ALWAYS));
}

// The low byte comes first, so 0x4142 is quoted as the letters BA.
std::string EyeCatcherLetters(std::uint16_t value) {
  const std::uint8_t letters[] = {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
  return Quote(letters);
}

void DecodeErrorEntry(std::span<const std::uint8_t> data, Item& item) {
  const auto number = DecodeNumber(data, 16, item);
  // Without a number the item gets no children, and ErrorEntryCode then answers nothing for this
  // entry.
  if (!number) return;
  // The one number packs two halves: the text "120005" is 0x00120005, giving code 0x0012 and value
  // 0x0005.
  const auto code = static_cast<std::uint16_t>(*number >> 16);
  const auto value = static_cast<std::uint16_t>(*number & 0xFFFF);
  const CodeInfo* info = FindErrorCode(code);
  Item c;
  // ErrorEntryCode finds this child by the name "code" and expects an unsigned number in it, so a
  // change to either must be made there too.
  c.name = c.label = "code";
  // Both children point at the whole number text. With leading zeros dropped, neither half has a
  // fixed place in it.
  c.offset = item.offset + kHeader;
  c.length = data.size();
  c.shown = Format("0x%04llx", code);
  c.value = code;
  c.note = info ? info->meaning : "not a code of the formatter";
  if (!info) c.anomalies.push_back(Format("0x%04llx is not an error code", code));
  Item v;
  v.name = v.label = "value";
  v.offset = item.offset + kHeader;
  v.length = data.size();
  v.shown = Format("0x%04llx", value);
  v.value = value;
  v.note = info && info->value == ValueKind::EyeCatcher ? "eye-catcher " + EyeCatcherLetters(value)
                                                        : std::to_string(value);
  // An unknown code leaves this note empty; the anomaly on the code child tells of it, and makes
  // the whole entry unsound through Item::Sound.
  item.note = info ? info->meaning : "";
  item.children = {std::move(c), std::move(v)};
}

// An empty text is a proper answer here and is noted as "none", unlike in DecodeTypeLetter, where
// it is an anomaly.
void DecodeCharacter(const Entry& e, Item& item) {
  DecodeText(e.data, item);
  const TextData t = SplitText(e.data);
  if (t.chars.empty()) item.note = "none";
  if (t.chars.size() > 1) item.anomalies.push_back("more than one character");
}

void DecodeTypeLetter(const Entry& e, Item& item) {
  DecodeText(e.data, item);
  if (SplitText(e.data).chars.size() != 1) item.anomalies.push_back("not one letter");
}

void DecodeHexNumber(const Entry& e, Item& item) {
  if (const auto v = DecodeNumber(e.data, 16, item)) item.note = std::to_string(*v);
}

void DecodeDataFlag(const Entry& e, Item& item) {
  DecodeText(e.data, item);
  // DecodeText has stored a string in every case, even an empty one, so this get cannot meet
  // another JSON type.
  const std::string flag = item.value.get<std::string>();
  if (flag == "1")
    item.note = "a readable data block marked DS";
  else if (flag == "0")
    item.note = "no readable data block marked DS";
  else
    item.anomalies.push_back("the data flag is \"1\" or \"0\"");
}

void DecodeRaw(const Entry& e, Item& item) {
  item.shown = std::to_string(e.data.size()) + " bytes";
  item.value = Hex(e.data);
  item.dump = e.data;
}

void DecodeEmpty(const Entry& e, Item& item) {
  item.shown = "no data";
  if (e.data.empty()) return;
  item.anomalies.push_back(std::to_string(e.data.size()) + " data bytes where none belong");
  item.dump = e.data;
}

void DecodeAlertWorkArea(const Entry& e, Item& item) {
  const std::span<const std::uint8_t> data = e.data;
  item.shown = std::to_string(data.size()) + " bytes";
  item.note = WorkAreaSummary(data);
  // DecodeEntry has already turned away lengths below the header, so the subtraction cannot wrap.
  // An entry claiming 1008 bytes with 500 data bytes present gives 1000 > 500: the record's end
  // cut it, and the shortness is not told twice.
  const bool cutByRecord = e.length - kHeader > data.size();  // told at the entry already
  if (data.size() < kWorkAreaSize && !cutByRecord)
    item.anomalies.push_back("work area of " + std::to_string(data.size()) + " bytes, short of " +
                             std::to_string(kWorkAreaSize) + ": decoded as far as it goes");
  else if (data.size() > kWorkAreaSize)
    item.anomalies.push_back(std::to_string(data.size() - kWorkAreaSize) + " bytes beyond the " +
                             std::to_string(kWorkAreaSize) + "-byte work area");
  // The base is the record offset of the first data byte. Anomalies of the area as a whole are
  // added to this item's own list, after those above.
  item.children = DecodeWorkArea(data, item.offset + kHeader, item.anomalies);
}

using EntryDecoder = void (*)(const Entry&, Item&);
// The encoding is here for the compile-time check alone; dispatch goes by a row's position.
struct EncodingDecoder {
  Encoding encoding;
  EntryDecoder decode;
};

// One decoder per encoding of an entry's data, in the order of the encodings.
constexpr EncodingDecoder kDecoders[] = {
    {Encoding::Text, [](const Entry& e, Item& item) { DecodeText(e.data, item); }},
    {Encoding::Character, DecodeCharacter},
    {Encoding::HexNumber, DecodeHexNumber},
    {Encoding::DecimalNumber, [](const Entry& e, Item& item) { DecodeNumber(e.data, 10, item); }},
    {Encoding::Date, [](const Entry& e, Item& item) { DecodeFixedDigits(e.data, true, item); }},
    {Encoding::Time, [](const Entry& e, Item& item) { DecodeFixedDigits(e.data, false, item); }},
    {Encoding::ContentsMask, [](const Entry& e, Item& item) { DecodeMask(e.data, item); }},
    {Encoding::DataFlag, DecodeDataFlag},
    {Encoding::TypeLetter, DecodeTypeLetter},
    {Encoding::Raw, DecodeRaw},
    {Encoding::Empty, DecodeEmpty},
    {Encoding::ErrorEntry, [](const Entry& e, Item& item) { DecodeErrorEntry(e.data, item); }},
    {Encoding::AlertWorkArea, DecodeAlertWorkArea},
};

// The loop catches rows out of order, and the final count catches rows missing at the end, which
// the loop cannot see.
constexpr bool EveryEncodingInItsRow() {
  for (std::size_t i = 0; i < std::size(kDecoders); ++i)
    if (static_cast<std::size_t>(kDecoders[i].encoding) != i) return false;
  return std::size(kDecoders) == kEncodings;
}
static_assert(EveryEncodingInItsRow(), "an encoding without its decoder, or out of order");

// A key the record does not have: its data as bytes.
void DecodeUnknown(const Entry& e, Item& item) {
  DecodeRaw(e, item);
  item.anomalies.push_back(Format("key 0x%04llx is not a key of the record", e.key));
}

void DecodeData(const Entry& e, Item& item) {
  // The key's info is null for an unknown key, so this test has to come before the table lookup.
  if (!e.info) return DecodeUnknown(e, item);
  kDecoders[static_cast<std::size_t>(e.info->encoding)].decode(e, item);
}

// The entry at `at`, of which `left` bytes remain in the record; its data cut short
// when it claims more than remain.
Entry DecodeEntry(std::span<const std::uint8_t> bytes, std::size_t at) {
  // Requires at least kHeader bytes from `at`; DecodeRecord tests that before calling.
  const std::size_t left = bytes.size() - at;
  Entry e;
  e.offset = at;
  // The caller has seen a whole entry header at `at`.
  e.length = *support::Load32(bytes, at + offsetof(qordd_entry_header, length));
  e.key = *support::Load32(bytes, at + offsetof(qordd_entry_header, key));
  e.info = FindKey(e.key);
  Item& item = e.item;
  item.offset = at;
  item.name = e.info ? e.info->name : "unknown";
  item.label = e.info ? e.info->label : "unknown key";
  // Returns before any data is taken, since length minus header would wrap. The claimed length
  // stays in e.length, where DecodeRecord sees it and stops.
  if (e.length < kHeader) {
    item.length = kHeader;
    item.anomalies.push_back("entry length " + std::to_string(e.length) +
                             " is less than its own 8-byte header: the entries after it cannot be found");
    return e;
  }
  const bool claimsMore = e.length > left;
  // With 20 bytes claimed and 12 left, 12 are present and 4 of them are data. A length of exactly
  // 8 is valid and gives empty data.
  const std::size_t present = claimsMore ? left : e.length;
  item.length = present;
  e.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + kHeader),
                bytes.begin() + static_cast<std::ptrdiff_t>(at + present));
  if (claimsMore)
    item.anomalies.push_back("entry claims " + std::to_string(e.length) + " bytes, " + std::to_string(left) +
                             " remain: its data is cut short");
  if (e.key > 0xFFFF) item.anomalies.push_back(Format("key 0x%llx: bytes 6 and 7 of the header are not zero", e.key));
  DecodeData(e, item);
  return e;
}

// The formatter writes the contents mask first in every record, whatever else the
// probe gave or lacked, so a record without it there (the empty one too) is not one
// the driver made.
void BeginsWithContentsMask(Record& r) {
  const std::string why = "every record of the driver begins with its contents mask (key 0x0118)";
  if (r.entries.empty())
    r.anomalies.push_back("no entries: " + why);
  else if (r.entries.front().key != QORDD_KEY_CONTENTS_MASK)
    r.anomalies.push_back(Format("the first entry is key 0x%04llx: ", r.entries.front().key) + why);
}

// The first of several entries with the same key wins. The pointer leads into r.entries and lasts
// only as long as that vector is unchanged.
const Entry* FirstOfKey(const Record& r, std::uint32_t key) {
  const auto e = std::find_if(r.entries.begin(), r.entries.end(), [&](const Entry& x) { return x.key == key; });
  return e == r.entries.end() ? nullptr : &*e;
}

// The entry's 8 digits, when it is sound and holds them.
std::optional<std::string> Digits(const Entry* e) {
  // Soundness matters beyond the length: DecodeFixedDigits marks any non-digit as an anomaly, so
  // what passes here is all digits and Within can convert it.
  if (!e || !e->item.Sound() || !e->item.value.is_string()) return std::nullopt;
  const std::string s = e->item.value.get<std::string>();
  if (s.size() != 8) return std::nullopt;
  return s;
}

// Both characters at `at` must be digits, or std::stoi could throw. It reads base 10, so "08" is
// 8.
bool Within(const std::string& digits, std::size_t at, int least, int most) {
  const int v = std::stoi(digits.substr(at, 2));
  return v >= least && v <= most;
}

}  // namespace

std::optional<std::uint16_t> ErrorEntryCode(const Entry& e) {
  if (e.key != QORDD_KEY_ERROR_ENTRY) return std::nullopt;
  for (const Item& c : e.item.children)
    if (c.name == "code" && c.value.is_number_unsigned()) return c.value.get<std::uint16_t>();
  return std::nullopt;
}

std::optional<std::string> Timestamp(const Record& record) {
  const auto date = Digits(FirstOfKey(record, QORDD_KEY_DATE));
  const auto time = Digits(FirstOfKey(record, QORDD_KEY_TIME));
  if (!date || !time) return std::nullopt;
  const std::string& d = *date;
  const std::string& t = *time;
  // Hundredths need no test, as two digits cannot leave 00 to 99.
  if (!Within(d, 4, 1, 12) || !Within(d, 6, 1, 31) || !Within(t, 0, 0, 23) || !Within(t, 2, 0, 59) ||
      !Within(t, 4, 0, 59))
    return std::nullopt;
  return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) + "T" + t.substr(0, 2) + ":" + t.substr(2, 2) +
         ":" + t.substr(4, 2) + "." + t.substr(6, 2);
}

// Recursive, so an anomaly in the deepest field makes every item above it unsound.
bool Item::Sound() const {
  if (!anomalies.empty()) return false;
  return std::all_of(children.begin(), children.end(), [](const Item& c) { return c.Sound(); });
}

bool Record::Sound() const {
  return anomalies.empty() &&
         std::all_of(entries.begin(), entries.end(), [](const Entry& e) { return e.item.Sound(); });
}

Record DecodeRecord(std::span<const std::uint8_t> bytes) {
  Record r;
  r.length = bytes.size();
  // An overlong record is still decoded in full; the length is only told.
  if (bytes.size() > kRecordCapacity)
    r.anomalies.push_back(std::to_string(bytes.size()) + " bytes: longer than the driver's 50000-byte record");
  // No step in the loop header: `at` advances by the entry's own length, and only after the tests
  // below have passed.
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t left = bytes.size() - at;
    // Catches 1 to 7 trailing bytes, too few for DecodeEntry to read a length and key from.
    if (left < kHeader) {
      r.anomalies.push_back("cut short: " + std::to_string(left) + " bytes at offset " + OffsetText(at) +
                            " are less than an entry header");
      break;
    }
    // The entry is stored before its length is judged, so a malformed or cut one still appears in
    // the record with its own anomalies.
    const Entry& e = r.entries.emplace_back(DecodeEntry(bytes, at));
    // Going on would misframe what follows, and a length of 0 would keep the loop at the same
    // offset forever.
    if (e.length < kHeader) {
      r.anomalies.push_back("malformed entry at offset " + OffsetText(at) + ": decoding stops there");
      break;
    }
    if (e.length > left) {
      r.anomalies.push_back("cut short inside the entry at offset " + OffsetText(at));
      break;
    }
    at += e.length;
  }
  // Runs for an empty record too, where the loop never starts and this gives the only anomaly.
  BeginsWithContentsMask(r);
  r.timestamp = Timestamp(r);
  return r;
}

}  // namespace cli
