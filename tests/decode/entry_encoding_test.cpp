// The decoder on one entry at a time: each key's encoding, and the error entry split
// into its code and its value.
#include <gtest/gtest.h>

#include <string>

#include "common/case_name.h"
#include "common/record_bytes.h"
#include "decode/decoder.h"

namespace {

using namespace recordbytes;

// The reference points into the record, so the caller has to keep the record in a variable for as
// long as it uses the entry; a temporary would be gone by the next statement.
const cli::Entry& Only(const cli::Record& r) {
  EXPECT_EQ(r.entries.size(), 1u);
  return r.entries.front();
}

// The shown text and the note are compared whole: an empty note here means that the item must have
// none, unlike in the work area's tree cases.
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

// What is shown and whether the item is sound are checked apart, because a badly encoded entry
// must still be displayed: text without its NUL shows the same "probe" as the sound one.
TEST_P(Entries, DecodeByTheirKeysEncoding) {
  const EntryCase& c = GetParam();
  const cli::Record r = cli::DecodeRecord(EntryBytes(c.key, c.data));
  const cli::Entry& e = Only(r);
  EXPECT_EQ(e.item.shown, c.shown);
  EXPECT_EQ(e.item.note, c.note);
  EXPECT_EQ(e.item.Sound(), c.sound);  // the record has no contents mask: the entry alone is judged
}

// The hex note is the value in decimal: 12ab is 4096 + 512 + 160 + 11 = 4779. A leading zero keeps
// that note but is not sound, while upper case loses the note as well; 100000000 is one more than
// 32 bits hold. In the contents mask "12", the 2 gives "always" and the 0x10 is only half of a
// two-bit group, so it gets no name and the entry is not sound.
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

TEST(ErrorEntries, SplitIntoCodeAndValueWithTheCodesMeaning) {
  // Each text is hex digits, the last four the value and those before them the code: "505012d"
  // splits into 0x505 and 0x012d, which is 301. An eye-catcher is read low byte first, so 0x584D
  // gives 0x4D 'M' and then 0x58 'X'.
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
    // The two children are indexed below, code first and value second, so a wrong count has to end
    // the test here.
    ASSERT_EQ(item.children.size(), 2u) << c.text;
    EXPECT_EQ(item.children[0].value, c.code) << c.text;
    EXPECT_EQ(item.children[1].value, c.value) << c.text;
    EXPECT_EQ(item.children[1].note, c.valueNote) << c.text;
    // Only the presence of the code's meaning is checked, so its wording can change without
    // touching this test.
    EXPECT_FALSE(item.note.empty()) << c.text;
    EXPECT_TRUE(item.Sound()) << c.text;
  }
  // The text has the right form, code 0x999 and value 1, so it is the unknown code alone that
  // makes the entry unsound.
  const cli::Record unknown = cli::DecodeRecord(EntryBytes(0x0901, Text("9990001")));
  EXPECT_FALSE(Only(unknown).item.Sound());
}

}  // namespace
