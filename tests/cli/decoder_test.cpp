// The record decoder on bytes made here: entries by encoding, error entries, records
// that are cut short or malformed, the alert work area, and the record log.
#include "cli/decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "case_name.h"
#include "cli/outcome_render.h"
#include "cli/record_log.h"
#include "cli/render.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Least significant byte first, whatever the host's own byte order: 0x0118 becomes 18 01 00 00.
// Entry headers, the log's version and its record lengths in these tests are all made with this.
void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The length put first counts its own eight header bytes as well as the data: Text("probe") is 6
// bytes with its NUL, so the entry says 14. Tests that need a lying length write the header by
// hand with Put32 instead.
Bytes EntryBytes(std::uint32_t key, const Bytes& data) {
  Bytes b;
  Put32(b, static_cast<std::uint32_t>(8 + data.size()));
  Put32(b, key);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// With `nul` false the terminator is left off, which the decoder must still show as text but not
// accept as sound.
Bytes Text(const std::string& s, bool nul = true) {
  Bytes b(s.begin(), s.end());
  if (nul) b.push_back(0);
  return b;
}

// The reference points into `r`, so callers keep the decoded record in a named variable for as
// long as they use the entry. The size check does not stop the test; it marks it as failed.
const cli::Entry& Only(const cli::Record& r) {
  EXPECT_EQ(r.entries.size(), 1u);
  return r.entries.front();
}

// One entry and what the decoder must make of it. `shown` is the rendered data, quotes and escapes
// included; `note` is the reading of it, empty where none is expected; `sound` is the verdict on
// the entry by itself. `what` names the case in the test output.
struct EntryCase {
  const char* what;
  std::uint32_t key;
  Bytes data;
  std::string shown;
  std::string note;
  bool sound;
};
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.what; }

class Entries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(Entries, DecodeByTheirKeysEncoding) {
  const EntryCase& c = GetParam();
  const cli::Record r = cli::DecodeRecord(EntryBytes(c.key, c.data));
  const cli::Entry& e = Only(r);
  EXPECT_EQ(e.item.shown, c.shown);
  EXPECT_EQ(e.item.note, c.note);
  EXPECT_EQ(e.item.Sound(), c.sound);  // the record has no contents mask: the entry alone is judged
}

// Many cases come in pairs, a sound form and a near miss, so that showing a value and accepting it
// are tested apart. "12ab" is 1*4096 + 2*256 + 10*16 + 11 = 4779; "012ab" gives the same note but
// is not sound, while "12AB" gets no note at all. Among the masks, 0x12 sets bits 1 and 4: bit 1
// gives "always", and bit 4 without bit 5 gives no name and makes the entry unsound. 0x33f has
// both bits of that pair.
INSTANTIATE_TEST_SUITE_P(
    Cases, Entries,
    ::testing::Values(EntryCase{"text", 0x0008, Text("probe"), "\"probe\"", "", true},
                      EntryCase{"text without its NUL", 0x0008, Text("probe", false), "\"probe\"", "", false},
                      EntryCase{"bytes after the NUL", 0x0008, Bytes{'a', 0, 'b'}, "\"a\"", "", false},
                      EntryCase{"unprintable bytes escaped", 0x0205, Bytes{'a', 0x01, 0xE9, '"', 0},
                                "\"a\\x01\\xe9\\\"\"", "", true},
                      EntryCase{"hex number", 0x0009, Text("12ab"), "\"12ab\"", "4779", true},
                      EntryCase{"hex number in upper case", 0x0009, Text("12AB"), "\"12AB\"", "", false},
                      EntryCase{"hex number with a leading zero", 0x0009, Text("012ab"), "\"012ab\"", "4779", false},
                      EntryCase{"hex number beyond 32 bits", 0x0201, Text("100000000"), "\"100000000\"", "", false},
                      EntryCase{"decimal number", 0x0303, Text("65535"), "\"65535\"", "", true},
                      EntryCase{"decimal number with a hex digit", 0x0303, Text("6a"), "\"6a\"", "", false},
                      EntryCase{"date", 0x0101, Text("19930305"), "\"19930305\"", "1993-03-05", true},
                      EntryCase{"time", 0x0102, Text("09070204"), "\"09070204\"", "09:07:02.04", true},
                      EntryCase{"date of seven digits", 0x0101, Text("1993035"), "\"1993035\"", "", false},
                      EntryCase{"contents mask", 0x0118, Text("33f"), "\"33f\"",
                                "always, message, error, alert, empty alert, data block marked DS", true},
                      EntryCase{"contents mask with half a bit group", 0x0118, Text("12"), "\"12\"", "always", false},
                      EntryCase{"contents mask without its constant bit", 0x0118, Text("4"), "\"4\"", "error", false},
                      EntryCase{"data flag", 0x0500, Text("0"), "\"0\"", "no readable data block marked DS", true},
                      EntryCase{"data flag neither 0 nor 1", 0x0500, Text("2"), "\"2\"", "", false},
                      EntryCase{"character none", 0x0006, Text(""), "\"\"", "none", true},
                      EntryCase{"raw bytes", 0x0204, Bytes{1, 0, 2}, "3 bytes", "", true},
                      EntryCase{"empty alert marker", 0x0401, Bytes{}, "no data", "", true},
                      EntryCase{"empty alert marker with data", 0x0401, Bytes{7}, "no data", "", false},
                      EntryCase{"unknown key", 0x0777, Bytes{1}, "1 bytes", "", false}),
    casename::ByWhat());

// The last four hex digits are the value and those before them the code: "505012d" splits into
// 0x505 and 0x012d, which is 301. An eye-catcher value reads low byte first, so 0x584D is 4D 58,
// "MX", and 0x4247 is 47 42, "GB".
TEST(ErrorEntries, SplitIntoCodeAndValueWithTheCodesMeaning) {
  struct Case {
    const char* text;
    unsigned code, value;
    std::string valueNote;
  } cases[] = {
      {"505012d", 0x0505, 301, "301"},
      {"301584d", 0x0301, 0x584D, "eye-catcher \"MX\""},
      {"5030000", 0x0503, 0, "0"},
      {"7174247", 0x0717, 0x4247, "eye-catcher \"GB\""},
  };
  for (const Case& c : cases) {
    const cli::Record r = cli::DecodeRecord(EntryBytes(0x0901, Text(c.text)));
    const cli::Item& item = Only(r).item;
    // Stops the test here, since the next lines index both children.
    ASSERT_EQ(item.children.size(), 2u) << c.text;
    EXPECT_EQ(item.children[0].value, c.code) << c.text;
    EXPECT_EQ(item.children[1].value, c.value) << c.text;
    EXPECT_EQ(item.children[1].note, c.valueNote) << c.text;
    EXPECT_FALSE(item.note.empty()) << c.text;
    EXPECT_TRUE(item.Sound()) << c.text;
  }
  // It splits as the others do, into 0x999 and 1, but a code without a known meaning must make the
  // entry unsound.
  const cli::Record unknown = cli::DecodeRecord(EntryBytes(0x0901, Text("9990001")));
  EXPECT_FALSE(Only(unknown).item.Sound());
}

TEST(MalformedRecords, DecodeAsFarAsTheyAreSoundAndTellTheRest) {
  // Both entries are 10 bytes, an 8-byte header and "2" with its NUL, so `two` is 20 bytes and the
  // second entry begins at 10. The cuts below are counted from that.
  Bytes two = EntryBytes(0x0118, Text("2"));  // a contents mask first, as every record of the driver begins
  const Bytes second = EntryBytes(0x0009, Text("2"));
  two.insert(two.end(), second.begin(), second.end());

  {  // cut inside the second entry's data: the first whole, the second as far as it goes
    const Bytes cut(two.begin(), two.end() - 1);
    const cli::Record r = cli::DecodeRecord(cut);
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_TRUE(r.entries[0].item.Sound());
    EXPECT_EQ(r.entries[1].data, Bytes{'2'});
    // The item's length is what is there, 9 bytes, not the 10 that the entry's header claims.
    EXPECT_EQ(r.entries[1].item.length, second.size() - 1);
    EXPECT_FALSE(r.Sound());
  }
  {  // cut inside the second entry's header
    // 20 - 10 + 5 leaves 15 bytes: the first entry and five of the eight header bytes of the
    // second. Such a rest makes no entry; it is told as an anomaly of the record itself.
    const Bytes cut(two.begin(), two.begin() + static_cast<std::ptrdiff_t>(two.size() - second.size() + 5));
    const cli::Record r = cli::DecodeRecord(cut);
    EXPECT_EQ(r.entries.size(), 1u);
    ASSERT_EQ(r.anomalies.size(), 1u);
    EXPECT_NE(r.anomalies[0].find("less than an entry header"), std::string::npos);
  }
  {  // an entry length below its own header: nothing after it can be found
    Bytes bad = EntryBytes(0x0008, Text("one"));
    Bytes broken;
    // A length of 7 cannot cover the 8-byte header that holds it, so it gives no place for the
    // next entry to start. The broken entry is still listed, which makes two; the well-formed
    // third one behind it must not be.
    Put32(broken, 7);
    Put32(broken, 0x0009);
    bad.insert(bad.end(), broken.begin(), broken.end());
    bad.insert(bad.end(), second.begin(), second.end());
    const cli::Record r = cli::DecodeRecord(bad);
    EXPECT_EQ(r.entries.size(), 2u);
    EXPECT_FALSE(r.Sound());
  }
  {  // an entry that claims far more than the record holds
    Bytes claims;
    // The claim is close to 4 GiB. The decoder has to bound the data by the bytes that remain,
    // here the single 0xAA, and neither read nor allocate by the claim.
    Put32(claims, 0xFFFFFFF0);
    Put32(claims, 0x0204);
    claims.push_back(0xAA);
    const cli::Record r = cli::DecodeRecord(claims);
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.entries[0].data, Bytes{0xAA});
    EXPECT_FALSE(r.Sound());
  }
}

// A work area made field by field, as the builder would leave it for one GA block.
Bytes WorkArea() {
  // Starts all zero, so every field not set below reads as unused. Tests that change one byte rely
  // on the rest of this area decoding without any anomaly.
  Bytes a(9511, 0);
  // Stores a 16-bit value low byte first, the order of the area's addresses and counts. The
  // description and probable cause codes are high byte first, and are therefore set byte by byte
  // instead.
  auto put16 = [&](std::size_t at, unsigned v) {
    a[at] = static_cast<std::uint8_t>(v & 0xFF);
    a[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  // An address is two words, the offset and then the segment, so these two lines read back as
  // 0028:c460. The pointers in the other-subvector list are resolved against this address, so
  // changing it means changing them too.
  put16(0, 0xC460);  // own address
  put16(2, 0x0028);
  put16(4, 1);
  a[530] = 0x01;
  a[531] = 0x21;  // description code, high byte first
  // The count of the probable causes that follow, two bytes each with the high byte first: 0x1001
  // and 0x2010.
  a[533] = 2;
  a[534] = 0x10, a[535] = 0x01, a[536] = 0x20, a[537] = 0x10;
  a[544] = 1;
  // user causes: one code point 0xB123 in host order, taking one qualifier: "ABC" in EBCDIC
  const std::size_t user = 545;
  a[user] = 1, a[user + 1] = 1, a[user + 2] = 1;
  put16(user + 3, 0xB123);
  put16(user + 13, 0x0013);
  const std::size_t slot = user + 23;
  a[slot] = 0x05, a[slot + 1] = 0x11, a[slot + 3] = 3, a[slot + 4] = 0xC1, a[slot + 5] = 0xC2, a[slot + 6] = 0xC3;
  // subvectors: 0x92 of 7 bytes, then 0x31 of 4 bytes, which goes to the other list
  const Bytes subvectors = {7, 0x92, 0, 0, 1, 0x21, 0x00, 4, 0x31, 0xC1, 0xC2};
  // Each subvector starts with a length byte that counts itself, so 7 + 4 gives the 11 bytes
  // stored here as the length of the whole run. The run itself starts right after this word, at
  // 4936.
  put16(4934, static_cast<unsigned>(subvectors.size()));
  std::copy(subvectors.begin(), subvectors.end(), a.begin() + 4936);
  // The other list has its count here and then four-byte addresses from 5438 on. Its one entry
  // points at the 0x31 subvector: 4936 + 7 is 4943 within the area, so the stored offset is 0xC460
  // + 4943 = 0xD7AF.
  put16(5436, 1);
  put16(5438, 0xC460 + 4936 + 7);
  put16(5440, 0x0028);
  std::copy(subvectors.begin(), subvectors.begin() + 7, a.begin() + 6781);  // slot 0x92
  // The subvector in this slot is 7 bytes long, so byte 20 lies past its end. It must bring a note
  // about leftovers and leave the slot sound.
  a[6781 + 20] = 0x99;                                                      // left by an earlier, longer one
  a[8058] = 0x94;
  return a;
}

// Looks at one level only: to reach a nested item, pass its parent's `children`. The pointer goes
// into the vector given and lasts no longer than that vector's items do; with no such name it is
// null.
const cli::Item* Find(const std::vector<cli::Item>& items, const std::string& name) {
  for (const cli::Item& i : items)
    if (i.name == name) return &i;
  return nullptr;
}

// Decodes the area as if it stood 100 bytes into a record, so that the two kinds of position can
// be told apart: `offset` counts from the record's start, `within` from the area's.
TEST(WorkArea, FieldsDecodeByTheLayout) {
  std::vector<std::string> anomalies;
  const Bytes area = WorkArea();
  const auto items = cli::DecodeWorkArea(area, 100, anomalies);
  EXPECT_TRUE(anomalies.empty());
  for (const cli::Item& i : items)
    EXPECT_TRUE(i.Sound()) << i.name << ": " << (i.anomalies.empty() ? "" : i.anomalies[0]);
  ASSERT_NE(Find(items, "own_address"), nullptr);
  EXPECT_EQ(Find(items, "own_address")->shown, "0028:c460");
  // The first field of the area is at 0 within it, so its offset is the 100 passed in.
  EXPECT_EQ(Find(items, "own_address")->offset, 100u);
  EXPECT_EQ(Find(items, "description_code")->shown, "0x2100");
  EXPECT_EQ(Find(items, "probable_causes")->shown, "0x1001, 0x2010");
  // The base of 100 must not show here: `within` stays 530 wherever the area stands.
  EXPECT_EQ(*Find(items, "alert_type")->within, 530u);

  const cli::Item* user = Find(items, "user_causes");
  ASSERT_NE(user, nullptr);
  const cli::Item* first = Find(user->children, "first_list");
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->children.size(), 1u);
  const cli::Item& point = first->children[0];
  EXPECT_EQ(point.shown, "0xb123");
  EXPECT_EQ(point.note, "takes 1 qualifier");
  ASSERT_EQ(point.children.size(), 1u);
  EXPECT_EQ(Find(point.children[0].children, "data")->shown, "\"ABC\"");
  // The area has nothing written for these causes, and an untouched block is summed up in place of
  // being listed field by field.
  EXPECT_EQ(Find(items, "install_causes")->shown, "all zero");

  const cli::Item* data = Find(items, "subvector_data");
  ASSERT_EQ(data->children.size(), 2u);
  EXPECT_EQ(data->children[1].shown, "key 0x31, length 4");
  const cli::Item* others = Find(items, "other_subvectors");
  ASSERT_EQ(others->children.size(), 1u);
  // The stored address taken back to a position in the area: 0xD7AF - 0xC460 = 4943. The note
  // gives the same place counted from the subvector data as well, 4943 - 4936 = 7.
  EXPECT_EQ(others->children[0].value["at"], 4943);
  EXPECT_EQ(others->children[0].note, "work area +4943, subvector data +7: key 0x31, length 4");
  EXPECT_NE(Find(items, "slot_92")->note.find("earlier, longer"), std::string::npos);
  EXPECT_EQ(Find(items, "cause_kinds")->note, "user causes");
}

// Four changes to one area, each to be reported where it belongs, while decoding still goes on to
// the end and returns every item looked up below.
TEST(WorkArea, WhatTheBuilderNeverWritesIsReported) {
  Bytes area = WorkArea();
  area[5502] = 1;                     // reserved
  area[4] = 2;                        // the constant
  // The count is 1 and an entry takes four bytes, so 5442 is where a second entry would begin.
  area[5438 + 4] = 0x7F;              // an other-list entry beyond the count
  area[5438] = 0x00, area[5439] = 0;  // the listed entry now points before the subvector data
  std::vector<std::string> anomalies;
  const auto items = cli::DecodeWorkArea(area, 0, anomalies);
  EXPECT_FALSE(Find(items, "reserved_5502")->Sound());
  EXPECT_FALSE(Find(items, "one")->Sound());
  const cli::Item* others = Find(items, "other_subvectors");
  // The list's own anomaly is the leftover beyond the count. The bad address is reported on the
  // child that holds it, so the two are not mixed up.
  EXPECT_EQ(others->anomalies.size(), 1u);
  EXPECT_FALSE(others->children[0].Sound());
}

TEST(WorkArea, ACutShortAreaDecodesUpToItsEndAndNoFurther) {
  const Bytes whole = WorkArea();
  // The cuts fall at an empty area, inside the 4-byte own address, just before the user causes,
  // past the last byte set for them, between the subvector length and its data, and one byte short
  // of the whole.
  for (std::size_t size : {0u, 3u, 545u, 600u, 4936u, 9510u}) {
    const Bytes area(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    std::vector<std::string> anomalies;
    const auto items = cli::DecodeWorkArea(area, 0, anomalies);
    std::size_t end = 0;
    for (const cli::Item& i : items) end = std::max(end, i.offset + i.length);
    // With a base of 0, offset plus length is a position in the area. An item reaching beyond
    // `size` would claim bytes that were never there.
    EXPECT_LE(end, size) << size;
    // The cut may be told by the area or by one of its items, so it is enough that either does.
    // With no items at all, all_of is true, and the area's own anomalies must then tell it.
    EXPECT_FALSE(anomalies.empty() &&
                 std::all_of(items.begin(), items.end(), [](const cli::Item& i) { return i.Sound(); }))
        << size;
  }
  // In a record: the entry's data is the area, and the record tells it is short of 9511.
  const Bytes record = EntryBytes(0x0406, Bytes(whole.begin(), whole.begin() + 600));
  EXPECT_FALSE(cli::DecodeRecord(record).Sound());
}

// --- records the driver never writes: each a sound record with one thing changed

Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

// The mask 0x13f in an entry of 12 bytes, 8 of header and "13f" with its NUL. It goes first
// because a record that begins with another key is itself unsound, which would hide what a case is
// after.
Bytes Mask() { return EntryBytes(0x0118, Text("13f")); }

// A record as the driver writes one for a GA alert: the contents mask, then the work area.
Bytes AlertRecord(const Bytes& area = WorkArea()) { return Joined({Mask(), EntryBytes(0x0406, area)}); }

// A record of exactly `size` bytes: the contents mask and a raw data item.
Bytes RecordOfSize(std::size_t size) {
  // The filler is what remains after the mask entry and the second header: for 50000 bytes, 50000
  // - 12 - 8 = 49980. `size` must be at least 20, or the unsigned subtraction wraps round.
  return Joined({Mask(), EntryBytes(0x0204, Bytes(size - Mask().size() - 8, 0x5A))});
}

// Overwrites bytes in place and keeps the area at 9511 bytes; `at` plus the bytes given must stay
// within that.
Bytes AreaWith(std::size_t at, std::initializer_list<std::uint8_t> bytes) {
  Bytes a = WorkArea();
  std::copy(bytes.begin(), bytes.end(), a.begin() + static_cast<std::ptrdiff_t>(at));
  return a;
}

// Cuts the area from its end, or lengthens it with zero bytes.
Bytes AreaOfSize(std::size_t size) {
  Bytes a = WorkArea();
  a.resize(size);
  return a;
}

// Gathers an item's anomalies and then those of its children at every depth, appending to `out`. A
// case can thus look for its text without knowing which item reports it.
void Anomalies(const cli::Item& item, std::vector<std::string>& out) {
  out.insert(out.end(), item.anomalies.begin(), item.anomalies.end());
  for (const cli::Item& c : item.children) Anomalies(c, out);
}

// The record's own anomalies come first, then those of its entries in order.
std::vector<std::string> Anomalies(const cli::Record& r) {
  std::vector<std::string> out = r.anomalies;
  for (const cli::Entry& e : r.entries) Anomalies(e.item, out);
  return out;
}

// Guards the suite below: unless the unchanged records are sound, an unsound verdict there proves
// nothing about the one change. It also fixes the size limit from its good side, 50000 bytes being
// accepted where 50001 are not.
TEST(DriverRecords, TheRecordsTheCasesBelowChangeAreSound) {
  EXPECT_TRUE(cli::DecodeRecord(AlertRecord()).Sound());
  EXPECT_TRUE(cli::DecodeRecord(RecordOfSize(50000)).Sound());
  EXPECT_TRUE(cli::DecodeRecord(Mask()).Sound());  // the least a record holds
}

// The JSON is written straight into its text: it must be laid out byte for byte as
// the library dumps the same document, whatever the strings hold (escapes, bytes that
// are not UTF-8) and however deep the record stands in the document.
Bytes First(Bytes b, std::size_t n) {
  b.resize(n);
  return b;
}

// Parses the text and dumps it again, so comparing the result with the text itself tests its
// layout, escapes and key order at once: the library keeps an object's keys sorted. Parsing throws
// on bytes that are not UTF-8, so the writer must already have replaced them. The newline is added
// because the writers end their text with one.
std::string AsTheLibraryDumps(const std::string& text) {
  return nlohmann::json::parse(text).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// An indent of -1 makes the library dump without line breaks or spaces between tokens, the form
// the line-by-line output must have.
std::string OnOneLineAsTheLibraryDumps(const std::string& text) {
  return nlohmann::json::parse(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

TEST(JsonText, IsLaidOutAsTheLibraryDumpsTheSameDocument) {
  const Bytes ascii = {'a', 0x01, 0x1F, '\n', '\t', '\b', '\f', '\r', '"', '\\', '/', 0x7F, 0};
  Bytes odd = ascii;
  // Inserted before the final NUL, so the text stays terminated. C3 A9 is a valid UTF-8 pair,
  // while E9 before it and FF after it are not valid, so replaced and kept bytes stand side by
  // side.
  odd.insert(odd.end() - 1, {0xE9, 0xC3, 0xA9, 0xFF});
  const Bytes records[] = {
      AlertRecord(),                                                 // the work area: arrays and objects as values
      Joined({Mask(), EntryBytes(0x0205, ascii)}),                   // a text of every kind of ASCII byte
      Joined({Mask(), EntryBytes(0x0205, odd)}),                     // and with bytes beyond ASCII
      Joined({Mask(), EntryBytes(0xABCDE, odd)}),                    // a key beyond 16 bits, not the record's
      Joined({Mask(), EntryBytes(0x0204, Bytes(40, 0x5A))}),         // a dump
      First(Joined({Mask(), EntryBytes(0x0008, Text("xyz"))}), 24),  // cut short inside an entry
      {},
  };
  cli::JsonLogText log;
  const cli::LogShape shape{1, std::size(records), "cut \xff here"};
  // Begin, each Record and End append to a single document, in that order. The pieces are not
  // valid JSON by themselves, so only the finished document is compared.
  std::string document = log.Begin("log\x01.bin", shape);
  for (std::size_t i = 0; i < std::size(records); ++i) {
    const cli::Record r = cli::DecodeRecord(records[i]);
    // The extra fields have to be merged among the record's own in key order, or the library's
    // dump would place them differently.
    const std::string alone = cli::RecordJsonText(r, {}, {{"file", "r\xe9.bin"}, {"form", "record"}, {"zz", -1}});
    EXPECT_EQ(alone, AsTheLibraryDumps(alone)) << i;
    const std::string line = cli::RecordLineJson(r, {i + 1, 12 * i}, "r\xe9.bin");
    EXPECT_EQ(line, OnOneLineAsTheLibraryDumps(line)) << i;
    std::string entries;
    // Here the record has a number but no offset, unlike in the calls around it, so the form
    // without one is laid out and checked too.
    cli::AppendEntryLinesJson(entries, r, {i + 1, std::nullopt}, "-");
    std::istringstream lines(entries);
    // getline takes the newline off, and it is put back to match the one the helper adds.
    for (std::string l; std::getline(lines, l);) EXPECT_EQ(l + "\n", OnOneLineAsTheLibraryDumps(l)) << i;
    log.Record(document, r, {i + 1, 12 * i});
  }
  document += log.End(shape, false);
  EXPECT_EQ(document, AsTheLibraryDumps(document));
}

// The separator goes between bytes and not after the last, so an empty input gives an empty string
// even with one.
TEST(JsonText, HexIsTwoLowerCaseDigitsAByte) {
  EXPECT_EQ(cli::Hex(Bytes{0x00, 0x0F, 0xA0, 0xFF}), "000fa0ff");
  EXPECT_EQ(cli::Hex(Bytes{0x00, 0x0F, 0xA0, 0xFF}, " "), "00 0f a0 ff");
  EXPECT_EQ(cli::Hex(Bytes{}, " "), "");
}

// A record with one fault, and a piece of the anomaly text that must tell it. The piece is
// searched for as a substring, so other anomalies may appear beside it.
struct NeverWritten {
  const char* what;
  Bytes record;
  std::string mark;  // an anomaly that must be among those shown
};
void PrintTo(const NeverWritten& c, std::ostream* os) { *os << c.what; }

class NeverWrittenRecords : public ::testing::TestWithParam<NeverWritten> {};

// Checks both the verdict and the reason: a record unsound for some other cause than the one made
// here would pass the first check but not the second.
TEST_P(NeverWrittenRecords, AreMarkedWhereItShowsAndAreNotSound) {
  const NeverWritten& c = GetParam();
  const cli::Record r = cli::DecodeRecord(c.record);
  EXPECT_FALSE(r.Sound());
  const std::vector<std::string> shown = Anomalies(r);
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                          [&](const std::string& a) { return a.find(c.mark) != std::string::npos; }))
      << "no anomaly holds \"" << c.mark << "\"; shown: " << ::testing::PrintToString(shown);
}

// Offsets are those of WorkArea. In the slot at 6781 the first byte is the length and the second
// the key; with a length of 1 the subvector ends before its key, so the key counts as 0x00
// although 0x92 is still stored there. The host text lengths are low byte first: 2D 01 is 0x012D,
// 301, one more than the 300 allowed. The names serve directly as test names, which may hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, NeverWrittenRecords,
    ::testing::Values(
        NeverWritten{"empty", Bytes{}, "no entries: every record of the driver begins with its contents mask"},
        NeverWritten{"without_a_contents_mask", EntryBytes(0x0008, Text("t")),
                     "the first entry is key 0x0008: every record of the driver begins with its contents mask"},
        NeverWritten{"contents_mask_not_first", Joined({EntryBytes(0x0008, Text("t")), Mask()}),
                     "the first entry is key 0x0008"},
        NeverWritten{"over_50000_bytes", RecordOfSize(50001),
                     "50001 bytes: longer than the driver's 50000-byte record"},
        NeverWritten{"work_area_of_9510_bytes", AlertRecord(AreaOfSize(9510)),
                     "work area of 9510 bytes, short of 9511"},
        NeverWritten{"work_area_of_9512_bytes", AlertRecord(AreaOfSize(9512)),
                     "1 bytes beyond the 9511-byte work area"},
        NeverWritten{"subvector_slot_with_another_key", AlertRecord(AreaWith(6781 + 1, {0x93})),
                     "holds key 0x93, not 0x92"},
        NeverWritten{"subvector_slot_too_short_for_a_key", AlertRecord(AreaWith(6781, {1})),
                     "holds key 0x00, not 0x92"},
        NeverWritten{"host_text_54_longer_than_its_field", AlertRecord(AreaWith(93, {0x2D, 0x01})),
                     "its length 301 exceeds the field's 300 bytes"},
        NeverWritten{"host_text_354_longer_than_its_field", AlertRecord(AreaWith(395, {134, 0})),
                     "its length 134 exceeds the field's 133 bytes"}),
    [](const ::testing::TestParamInfo<NeverWritten>& param) { return std::string(param.param.what); });

// The log is an 8-byte magic, a 4-byte version, and then each record behind its own 4-byte length.
// Cutting it must lose the last record and nothing before it.
TEST(RecordLog, WholeRecordsUpToWhereTheLogIsCut) {
  Bytes log(cli::kLogMagic, cli::kLogMagic + 8);
  Put32(log, cli::kLogVersion);
  const Bytes a = EntryBytes(0x0008, Text("a")), b = EntryBytes(0x0008, Text("bb"));
  for (const Bytes* r : {&a, &b}) {
    Put32(log, static_cast<std::uint32_t>(r->size()));
    log.insert(log.end(), r->begin(), r->end());
  }
  std::string error;
  const auto whole = cli::ReadLog(log, error);
  ASSERT_TRUE(whole.has_value());
  ASSERT_EQ(whole->records.size(), 2u);
  EXPECT_EQ(whole->records[1].bytes, b);
  EXPECT_FALSE(whole->cutShort);

  // The last record takes 4 + 11 bytes. Cutting 1 leaves it a byte short, cutting 11 leaves its
  // length with nothing behind it, and cutting 13 leaves two bytes of the length.
  for (std::size_t cut :
       {std::size_t{1}, b.size(), b.size() + 2}) {  // inside the record, at its length, inside its length
    const Bytes shorter(log.begin(), log.end() - static_cast<std::ptrdiff_t>(cut));
    const auto partial = cli::ReadLog(shorter, error);
    ASSERT_TRUE(partial.has_value());
    EXPECT_EQ(partial->records.size(), 1u) << cut;
    EXPECT_TRUE(partial->cutShort) << cut;
  }
  // Ten of the header's twelve bytes: the magic is whole and the version is not. This is a log cut
  // short, not one that is refused.
  const Bytes header(log.begin(), log.begin() + 10);
  EXPECT_TRUE(cli::ReadLog(header, error)->cutShort);

  Bytes other = log;
  // Byte 8 is the low byte of the version, right after the magic. An unknown version is refused
  // outright, and the error names it.
  other[8] = 9;
  EXPECT_FALSE(cli::ReadLog(other, error).has_value());
  EXPECT_NE(error.find("version 9"), std::string::npos);
}

// A log made as it is read: the header, then `records` records of `length` bytes each.
class GeneratedLog : public cli::ByteSource {
 public:
  // Holds the header and at most one record at a time, so a log of any length costs little memory.
  // Payload bytes are the record's index modulo 256, which lets the reader's output be checked
  // without a copy to compare with.
  GeneratedLog(std::uint64_t records, std::uint32_t length) : records_(records), length_(length) {
    head_.assign(cli::kLogMagic, cli::kLogMagic + 8);
    Put32(head_, cli::kLogVersion);
  }
  // Serves a request across as many pieces as it needs, so the caller's reads need not match
  // record boundaries. Returning fewer than `n` bytes means the log has ended.
  std::size_t Read(std::uint8_t* to, std::size_t n) override {
    std::size_t done = 0;
    while (done < n) {
      // True at the very first read as well, when `piece_` is still empty, so the header is loaded
      // by the same path as the records.
      if (at_ == piece_.size()) {
        if (!NextPiece()) break;
      }
      const std::size_t step = std::min(n - done, piece_.size() - at_);
      std::copy_n(piece_.begin() + static_cast<std::ptrdiff_t>(at_), step, to + done);
      at_ += step;
      done += step;
    }
    return done;
  }

 private:
  // Makes the header on the first call and then a record per call, returning false once all are
  // made. The read position goes back to 0 as the old piece has been used up.
  bool NextPiece() {
    at_ = 0;
    if (!headDone_) {
      piece_ = head_;
      headDone_ = true;
      return true;
    }
    if (made_ == records_) return false;
    piece_.clear();
    Put32(piece_, length_);
    // The four length bytes are already in the piece, so resize fills just the payload behind
    // them. The cast wraps: record 256 is filled with 0 again.
    piece_.resize(4 + length_, static_cast<std::uint8_t>(made_++));
    return true;
  }
  std::uint64_t records_, made_ = 0;
  std::uint32_t length_;
  Bytes head_, piece_;
  std::size_t at_ = 0;
  bool headDone_ = false;
};

TEST(RecordLog, ALogIsReadOneRecordAtATimeWhateverItsLength) {
  // About 120 MB in all, at 604 bytes a record, none of which is ever held together.
  GeneratedLog source(200000, 600);
  cli::LogReader reader(source);
  ASSERT_FALSE(reader.Begin());
  const cli::LogRecord* first = reader.Next();
  ASSERT_NE(first, nullptr);
  // Remembered so that the loop can tell whether a later record was given new storage. All records
  // are of equal length, so the reader has no reason to grow its buffer.
  const std::uint8_t* buffer = first->bytes.data();
  std::uint64_t n = 1;
  // Every record comes in the one record the reader holds, its bytes where they were.
  while (const cli::LogRecord* r = reader.Next()) {
    ASSERT_EQ(r, first);
    ASSERT_EQ(r->bytes.data(), buffer);
    ASSERT_EQ(r->bytes.front(), static_cast<std::uint8_t>(n));
    // A record's offset is that of its length field. Each takes 4 + 600 bytes, so the record with
    // index n starts n * 604 after the header.
    ASSERT_EQ(r->offset, cli::kLogHeader + n * 604);
    ++n;
  }
  EXPECT_EQ(n, 200000u);
  EXPECT_EQ(reader.Records(), 200000u);
  EXPECT_FALSE(reader.CutShort());
}

TEST(RecordLog, ALengthNoRecordCanHaveEndsTheLog) {
  Bytes log(cli::kLogMagic, cli::kLogMagic + 8);
  Put32(log, cli::kLogVersion);
  const Bytes a = EntryBytes(0x0008, Text("a"));
  Put32(log, static_cast<std::uint32_t>(a.size()));
  log.insert(log.end(), a.begin(), a.end());
  // One more than the most a record can be. The bytes it claims are really supplied below, so the
  // log can end here for no other reason than the length itself.
  Put32(log, static_cast<std::uint32_t>(cli::kRecordMost + 1));
  log.resize(log.size() + cli::kRecordMost + 1 + 100, 0);  // all of it there: still no record
  std::string error;
  const auto read = cli::ReadLog(log, error);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->records.size(), 1u);
  ASSERT_TRUE(read->cutShort);
  // Record 1 takes 4 + 10 bytes after the header, and the offset told is that of the refused
  // length field.
  EXPECT_EQ(*read->cutShort, "record 2 at offset " + std::to_string(cli::kLogHeader + 4 + a.size()) +
                                 ": claims 65536 bytes, more than a record can be (at most 65535)");
}

// A log in memory whose writes fail on cue: the failing write takes only part of its
// bytes, as a disk that fills in the middle of a record does, and the writes after it
// succeed again, as they do once space frees up.
struct FaultySink : cli::LogSink {
  // The test's own buffer, not a copy, so what reached the log can be read back after the writer
  // has taken ownership of the sink. It must outlive the writer.
  Bytes& file;
  int failWrite;          // the number of the write that fails, 1 being the header's
  int truncateError = 0;  // what a truncate answers
  int writes = 0;
  explicit FaultySink(Bytes& f, int fail) : file(f), failWrite(fail) {}

  int Write(std::span<const std::uint8_t> bytes) override {
    if (++writes == failWrite) {
      // Half the bytes land before the error is returned, so a writer that ignored the failure
      // would leave a torn record in the middle of the log.
      file.insert(file.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
      return ENOSPC;
    }
    file.insert(file.end(), bytes.begin(), bytes.end());
    return 0;
  }
  int Truncate(std::uint64_t length) override {
    // Leaves the file as it is, so the torn half stays at its end.
    if (truncateError) return truncateError;
    file.resize(length);
    return 0;
  }
  int Close() override { return 0; }
};

// Each record is sound and carries its own number, from "record 1" on, so a test can tell which
// ones reached the log.
std::vector<Bytes> Delivered(int n) {
  std::vector<Bytes> records;
  for (int i = 0; i < n; ++i)
    records.push_back(Joined({Mask(), EntryBytes(0x0008, Text("record " + std::to_string(i + 1)))}));
  return records;
}

TEST(LogWriter, AfterAFailedAppendTheLogIsCutBackToItsLastWholeRecordAndNothingMoreIsAppended) {
  Bytes file;
  auto sink = std::make_unique<FaultySink>(file, 4);  // the header, records 1 and 2, then record 3 fails
  // Taken before the pointer is moved away. It stays usable because `log` owns the sink until the
  // end of the test.
  FaultySink& faulty = *sink;
  cli::LogWriter log;
  ASSERT_FALSE(log.Open(std::move(sink), "run.log"));
  const std::vector<Bytes> records = Delivered(6);
  std::vector<bool> appended;
  for (const Bytes& r : records) appended.push_back(log.Append(r));

  // Record 3 is the one that fails; 4 to 6 are turned down without reaching the sink, which would
  // have accepted them.
  EXPECT_EQ(appended, (std::vector<bool>{true, true, false, false, false, false}));
  EXPECT_EQ(faulty.writes, 4) << "records after the failed one must not be written even when writes succeed again";
  EXPECT_EQ(log.Logged(), 2u);
  ASSERT_TRUE(log.Stop());
  EXPECT_EQ(log.Stop()->Line(), "run.log: logging stopped at record 3: No space left on device");
  std::string error;
  const auto read = cli::ReadLog(file, error);
  ASSERT_TRUE(read.has_value());
  // A clean end shows that the half of record 3 was truncated away and not merely left out of the
  // count.
  EXPECT_FALSE(read->cutShort) << *read->cutShort;
  ASSERT_EQ(read->records.size(), 2u);
  EXPECT_EQ(read->records[0].bytes, records[0]);
  EXPECT_EQ(read->records[1].bytes, records[1]);
}

TEST(LogWriter, ALogThatCannotBeCutBackEndsInsideTheFailedRecordAndHoldsNoLaterOne) {
  Bytes file;
  // Write 1 is the header and write 2 is record 1, so record 2 is the one that fails. It is 29
  // bytes behind a 4-byte length, and 16 of these 33 bytes stay in the file: the whole length and
  // 12 bytes of the record.
  auto sink = std::make_unique<FaultySink>(file, 3);
  sink->truncateError = EIO;
  cli::LogWriter log;
  ASSERT_FALSE(log.Open(std::move(sink), "run.log"));
  for (const Bytes& r : Delivered(4)) log.Append(r);
  EXPECT_EQ(log.Logged(), 1u);
  ASSERT_TRUE(log.Stop());
  // Both errors must be told, the failed write first and then the failed truncation, as the second
  // explains why the log ends in a torn record.
  EXPECT_EQ(log.Stop()->Line(),
            "run.log: logging stopped at record 2: No space left on device; the log could not be cut back to its last "
            "whole record: Input/output error");
  std::string error;
  const auto read = cli::ReadLog(file, error);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->records.size(), 1u);
  // The length left in the file claims 29 bytes where 12 follow. The reader recognises the cut
  // from that, which works because nothing was appended behind it.
  EXPECT_TRUE(read->cutShort) << "the part of record 2 is told as a cut, never taken for a record";
}

TEST(LogWriter, AHeaderThatCannotBeWrittenIsAnErrorAtOpen) {
  Bytes file;
  cli::LogWriter log;
  // The sink fails at its first write, so the problem comes back from Open itself and names no
  // record.
  const auto problem = log.Open(std::make_unique<FaultySink>(file, 1), "run.log");
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->Line(), "run.log: cannot be written: No space left on device");
  // After a failed Open the writer takes no records, even though the sink's next write would
  // succeed.
  EXPECT_FALSE(log.Append(Mask()));
}

}  // namespace
