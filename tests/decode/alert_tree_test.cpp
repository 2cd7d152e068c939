// The alert work area as a named tree: each case changes one thing in a work area as
// a complete build leaves it, and names the field that shows it, what it shows, and
// the anomaly marked there (or that none is).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "alert/work_area.h"
#include "decode/alert_build.h"
#include "decode/decoder.h"
#include "support/byte_order.h"

namespace {

using Area = alert::AlertWorkArea;
using Bytes = std::vector<std::uint8_t>;

// A work area as a build leaves it for a GA block that gave nothing: type 1,
// description 0x2100, probable cause 0x1001, the default failure cause.
Area Built() {
  // Zeroing first matters: every slot, count and flag not set below reads as 0, and the cases rely
  // on that, such as "0 of 30 filled" for the qualifier slots.
  Area w{};
  support::Store16(w.ownAddress, 0xC460);
  support::Store16<2>(w.ownAddress, 0x0028);
  support::Store16(w.one, 1);
  w.alertType = alert::kDefaultAlertType;
  // The description code and the probable cause are stored high byte first, while the cause lists
  // further down use Store16's default order. A case that writes one of these fields has to keep
  // to that field's order, or the decoder shows the bytes swapped.
  support::Store16(w.descriptionCode, alert::kDefaultDescription, support::kHighFirst);
  w.probableCauseCount = 1;
  support::Store16(w.probableCauses, alert::kDefaultProbableCause, support::kHighFirst);
  // One code point in each list is the least a finished build may have; cause_list_count_0 sets
  // the second count to 0 and expects an anomaly for it.
  w.failureCauses.firstCount = w.failureCauses.secondCount = 1;
  support::Store16(w.failureCauses.firstList, alert::kFailureCauseDefaults.first);
  support::Store16(w.failureCauses.secondList, alert::kFailureCauseDefaults.second);
  w.causeKindList[0] = QORDD_SUBVECTOR_FAILURE_CAUSES;
  return w;
}

// A subvector filed in its slot, as the scan copies it.
void File(Area& w, alert::SlotIndex slot, const Bytes& subvector) {
  // Nothing here checks the size, so the subvector must fit its slot. Its first byte is its own
  // length, counting itself, and the bytes after it stay zero as Built left them.
  std::memcpy(w.slots[slot], subvector.data(), subvector.size());
}

// A subvector as the caller's subvector data holds it, the only one there.
void Give(Area& w, const Bytes& subvector) {
  // The copy goes to the start of the data and the length is set to match, so a second call would
  // replace the first subvector, not add to it. For kGenericAlert the stored length is 11.
  std::memcpy(w.subvectorData, subvector.data(), subvector.size());
  support::Store16(w.subvectorLength, static_cast<std::uint16_t>(subvector.size()));
}

// Decodes the raw bytes of the area and expects the separate anomaly list to stay empty. What a
// case provokes must therefore be marked on an item of the tree, where the test looks for it.
std::vector<cli::Item> Decode(const Area& w) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&w);
  std::vector<std::string> anomalies;
  auto items = cli::DecodeWorkArea(std::span(bytes, sizeof w), 0, anomalies);
  EXPECT_TRUE(anomalies.empty());
  return items;
}

// The item at a path of names; "name#i" is the i-th item of that name.
const cli::Item* At(const std::vector<cli::Item>& items, const std::vector<std::string>& path) {
  // Walks down one level of children for each step. The result points into the caller's items, so
  // these must outlive it; a step that matches nothing gives null, and so does an empty path.
  const std::vector<cli::Item>* level = &items;
  const cli::Item* found = nullptr;
  for (const std::string& step : path) {
    const std::size_t hash = step.find('#');
    const std::string name = step.substr(0, hash);
    // The index counts from 0 and only among items of the same name: "code_point#5" passes over
    // five code points and takes the sixth. Without a "#" the first match is taken.
    std::size_t skip = hash == std::string::npos ? 0 : std::stoul(step.substr(hash + 1));
    found = nullptr;
    // The name is compared before skip is counted down, so items of other names don't use up the
    // count. The loop ends at the match that finds skip at 0, before the unsigned value it wraps
    // to could be tested again.
    for (const cli::Item& i : *level)
      if (i.name == name && skip-- == 0) {
        found = &i;
        break;
      }
    if (!found) return nullptr;
    level = &found->children;
  }
  return found;
}

// One change to a fresh area and what must then show at one item. The name in what becomes part of
// the test's name, so it must be unique in the suite and hold only letters, digits and
// underscores.
struct TreeCase {
  const char* what;
  std::function<void(Area&)> change;
  std::vector<std::string> path;
  std::string shown;    // empty: not checked
  std::string note;     // a part of the note; empty: not checked
  std::string anomaly;  // a part of the one anomaly marked there; empty: none is
};
// GoogleTest finds this by argument type and prints the case's name in place of a dump of the
// struct's bytes.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.what; }

class AlertTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(AlertTree, NamesTheFieldAndMarksWhatNoBuildLeaves) {
  const TreeCase& c = GetParam();
  Area w = Built();
  c.change(w);
  const auto items = Decode(w);
  const cli::Item* item = At(items, c.path);
  ASSERT_NE(item, nullptr) << "nothing at " << ::testing::PrintToString(c.path);
  if (!c.shown.empty()) {
    EXPECT_EQ(item->shown, c.shown);
  }
  // An empty c.note is found at position 0 of any string, so this check passes by itself for cases
  // that give no note.
  EXPECT_NE(item->note.find(c.note), std::string::npos) << "note: " << item->note;
  if (c.anomaly.empty()) {
    // Only the item at the path is looked at here; an anomaly on its parent or on one of its
    // children does not fail the case.
    EXPECT_EQ(item->anomalies, std::vector<std::string>{});
  } else {
    // This has to be an ASSERT: with no anomaly on the item, the next line would index an empty
    // vector.
    ASSERT_EQ(item->anomalies.size(), 1u) << ::testing::PrintToString(item->anomalies);
    EXPECT_NE(item->anomalies[0].find(c.anomaly), std::string::npos) << item->anomalies[0];
  }
}

void Nothing(Area&) {}

// A generic alert subvector with every field present, each with a value of its own so that a
// mix-up shows: length 11, key 0x92, flags 0x8001, type 0x03, description 0x1234 and the alert ID
// in bytes 7 to 10. The lengths add up as 1 + 1 + 2 + 1 + 2 + 4 = 11.
const Bytes kGenericAlert = {11, 0x92, 0x80, 0x01, 0x03, 0x12, 0x34, 0xDE, 0xAD, 0xBE, 0xEF};

INSTANTIATE_TEST_SUITE_P(
    Cases, AlertTree,
    ::testing::Values(
        // the header fields, with the defaults a build stores for what nobody gave
        TreeCase{"default_type", Nothing, {"alert_type"}, "0x01", "permanent; also the default", ""},
        TreeCase{"default_description", Nothing, {"description_code"}, "0x2100", "software; also the default", ""},
        TreeCase{"default_probable_cause", Nothing, {"probable_causes"}, "0x1001", "also the default", ""},
        TreeCase{"default_failure_cause",
                 Nothing,
                 {"failure_causes"},
                 "first 0x0010; second 0xe130",
                 "the default failure cause",
                 ""},
        TreeCase{"default_recommended_action",
                 Nothing,
                 {"failure_causes", "second_list", "code_point"},
                 "0xe130",
                 "also the default of an empty list",
                 ""},
        TreeCase{"slot_numbering",
                 Nothing,
                 {"failure_causes", "qualifier_slots"},
                 "0 of 30 filled",
                 "slot 3n + j holds qualifier j of code point n",
                 ""},
        TreeCase{"type_without_a_name", [](Area& w) { w.alertType = 0x07; }, {"alert_type"}, "0x07", "", ""},
        TreeCase{"type_0", [](Area& w) { w.alertType = 0; }, {"alert_type"}, "0x00", "", "0 is no alert type"},
        TreeCase{"description_0",
                 [](Area& w) { std::memset(w.descriptionCode, 0, 2); },
                 {"description_code"},
                 "0x0000",
                 "",
                 "0 is no description code"},
        TreeCase{"probable_cause_count_0",
                 [](Area& w) { w.probableCauseCount = 0; },
                 {"probable_cause_count"},
                 "0",
                 "",
                 "a complete build leaves at least 1"},
        TreeCase{"cause_record_count_4",
                 [](Area& w) { w.causeRecordCount = 4; },
                 {"cause_record_count"},
                 "4",
                 "",
                 "the count 4 is above 3"},
        TreeCase{"cause_list_count_0",
                 [](Area& w) { w.failureCauses.secondCount = 0; },
                 {"failure_causes", "second_count"},
                 "0",
                 "",
                 "a complete build leaves at least 1"},
        TreeCase{
            "in_block", [](Area& w) { w.blockFlag = alert::kInBlockFlag; }, {"block_flag"}, "0x49", "an IN block", ""},
        TreeCase{"flag_from_nowhere",
                 [](Area& w) { w.blockFlag = 0x42; },
                 {"block_flag"},
                 "0x42",
                 "",
                 "neither the host text area's flag (0x00) nor 0x49"},
        TreeCase{"user_cause_default",
                 [](Area& w) {
                   // Built leaves both user cause counts at 0, so the case raises them together
                   // with the code points it stores.
                   w.userCauses.firstCount = w.userCauses.secondCount = 1;
                   support::Store16(w.userCauses.firstList, alert::kUserCauseDefaults.first);
                   support::Store16(w.userCauses.secondList, 0xC001);
                 },
                 {"user_causes", "first_list", "code_point"},
                 "0x0071",
                 "also the default of an empty list",
                 ""},
        TreeCase{"qualifier_rule",
                 [](Area& w) {
                   // The first list gets a count but no code point, so its entry stays 0; this
                   // case looks only at the second list.
                   w.userCauses.firstCount = w.userCauses.secondCount = 1;
                   support::Store16(w.userCauses.secondList, 0xC001);
                 },
                 {"user_causes", "second_list", "code_point"},
                 "0xc001",
                 "takes 2 qualifiers",
                 ""},
        // the generic alert data, field by field
        TreeCase{"generic_alert_type",
                 [](Area& w) { File(w, alert::kSlot92, kGenericAlert); },
                 {"slot_92", "alert_type"},
                 "0x03",
                 "performance; replaces the block's alert type",
                 ""},
        TreeCase{"generic_alert_description",
                 [](Area& w) { File(w, alert::kSlot92, kGenericAlert); },
                 {"slot_92", "description_code"},
                 "0x1234",
                 "hardware; replaces the block's description code",
                 ""},
        TreeCase{"generic_alert_flags",
                 [](Area& w) { File(w, alert::kSlot92, kGenericAlert); },
                 {"slot_92", "flags"},
                 "0x8001",
                 "bit 0, bit 15 set",
                 ""},
        TreeCase{"generic_alert_id",
                 [](Area& w) { File(w, alert::kSlot92, kGenericAlert); },
                 {"slot_92", "alert_id"},
                 "0xdeadbeef",
                 "",
                 ""},
        TreeCase{"generic_alert_type_0",
                 [](Area& w) {
                   // Type 0 is an anomaly in the area's own alert_type field, but here it is a
                   // legal value that leaves the block's type in force, so no anomaly is expected.
                   File(w, alert::kSlot92, {7, 0x92, 0, 0, 0, 0x21, 0});
                 },
                 {"slot_92", "alert_type"},
                 "0x00",
                 "the block's alert type stands",
                 ""},
        TreeCase{"generic_alert_without_id",
                 [](Area& w) {
                   // The seven bytes end right after the description code. An alert ID that is
                   // missing as a whole gets a note, not an anomaly; one that is there in part is
                   // the next case.
                   File(w, alert::kSlot92, {7, 0x92, 0, 0, 1, 0x21, 0});
                 },
                 {"slot_92"},
                 "length 7",
                 "no alert ID number",
                 ""},
        TreeCase{"generic_alert_id_cut",
                 [](Area& w) {
                   // Bytes 7 and 8 are there and 9 and 10 are not, so only half of the four-byte
                   // alert ID is present.
                   File(w, alert::kSlot92, {9, 0x92, 0, 0, 1, 0x21, 0, 1, 2});
                 },
                 {"slot_92"},
                 "length 9",
                 "",
                 "alert ID number (bytes 7 to 10) is cut short at 9 bytes"},
        TreeCase{"generic_alert_too_short",
                 [](Area& w) {
                   // Five bytes end with the type at byte 4 and leave out the description code at
                   // bytes 5 and 6, so the subvector falls short of the required seven.
                   File(w, alert::kSlot92, {5, 0x92, 0, 0, 1});
                 },
                 {"slot_92"},
                 "length 5",
                 "",
                 "shorter than the 7 bytes that hold the alert type"},
        TreeCase{"generic_alert_in_the_data",
                 [](Area& w) { Give(w, kGenericAlert); },
                 {"subvector_data", "subvector", "alert_type"},
                 "0x03",
                 "performance",
                 ""},
        // probable causes
        TreeCase{"probable_causes_beyond_five",
                 [](Area& w) {
                   // Length 14 is the two header bytes and six code points of two bytes. The
                   // sixth, 0x1006, is the first one past the limit of five, and it is still
                   // shown, with a note.
                   File(w, alert::kSlot93, {14, 0x93, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0x10, 0x06});
                 },
                 {"slot_93", "code_points", "code_point#5"},
                 "0x1006",
                 "beyond the first 5: not taken",
                 ""},
        TreeCase{"probable_causes_half",
                 [](Area& w) {
                   // Length 5 leaves three bytes after the header: one whole code point, 0x1001,
                   // and the single byte 0x20. The whole one is still shown, and the odd byte is
                   // marked on the list.
                   File(w, alert::kSlot93, {5, 0x93, 0x10, 0x01, 0x20});
                 },
                 {"slot_93", "code_points"},
                 "0x1001",
                 "",
                 "its last byte is half a code point"},
        TreeCase{"probable_causes_none",
                 [](Area& w) {
                   File(w, alert::kSlot93, {2, 0x93});
                 },
                 {"slot_93"},
                 "length 2",
                 "",
                 "holds no code point: the builder takes the count 0, and the default 0x1001"},
        // the cause subvectors, subfield by subfield
        TreeCase{"failure_cause_subfield",
                 [](Area& w) {
                   // Two subfields of four bytes follow the two header bytes, 2 + 4 + 4 = 10. The
                   // first, key 0x01, holds the code point 0xD000; the second, key 0x81, holds the
                   // recommended action 0x0010 that the next case looks at.
                   File(w, alert::kSlot96, {10, 0x96, 4, 0x01, 0xD0, 0x00, 4, 0x81, 0x00, 0x10});
                 },
                 {"slot_96", "cause_code_points", "code_point"},
                 "0xd000",
                 "takes 3 qualifiers",
                 ""},
        TreeCase{"recommended_action_subfield",
                 [](Area& w) {
                   File(w, alert::kSlot96, {10, 0x96, 4, 0x01, 0xD0, 0x00, 4, 0x81, 0x00, 0x10});
                 },
                 {"slot_96", "recommended_actions"},
                 "0x0010",
                 "",
                 ""},
        TreeCase{"detailed_data_subfield",
                 [](Area& w) {
                   // The subfield's length of 4 counts its own length and key bytes, which leaves
                   // the two data bytes 0xAB and 0xCD.
                   File(w, alert::kSlot94, {6, 0x94, 4, 0x82, 0xAB, 0xCD});
                 },
                 {"slot_94", "detailed_data"},
                 "2 bytes",
                 "",
                 ""},
        TreeCase{"cause_subfield_overrun",
                 [](Area& w) {
                   // The subfield starts at byte 2 of a subvector of 6, so 6 - 2 = 4 bytes are
                   // left for the 5 it claims. The anomaly is expected on the slot's item, not on
                   // the subfield.
                   File(w, alert::kSlot95, {6, 0x95, 5, 0x01, 0xE1, 0x13});
                 },
                 {"slot_95"},
                 "length 6",
                 "",
                 "the subfield at byte 2 claims 5 bytes, the subvector has 4 left"},
        // slots named by what their subvectors are
        TreeCase{"product_set_id",
                 [](Area& w) {
                   File(w, alert::kSlot10, {4, 0x10, 0x00, 0x11});
                 },
                 {"slot_10"},
                 "length 4",
                 "",
                 ""}),
    [](const ::testing::TestParamInfo<TreeCase>& param) { return std::string(param.param.what); });

TEST(AlertTree, SlotsAreLabelledByWhatTheirSubvectorIs) {
  const auto items = Decode(Built());
  // The slots are all empty in the area Built returns, so a label has to come from the slot's
  // place in the work area and not from a key found in it.
  const std::vector<std::pair<std::string, std::string>> labels = {
      {"slot_01", "subvector slot 0x01 (date/time)"},
      {"slot_04", "subvector slot 0x04 (SNA address list)"},
      {"slot_05", "subvector slot 0x05 (hierarchy/resource list)"},
      {"slot_10", "subvector slot 0x10 (product set ID)"},
      {"slot_48", "subvector slot 0x48 (supporting data correlation)"},
      {"slot_92", "subvector slot 0x92 (generic alert data)"},
      {"slot_93", "subvector slot 0x93 (probable causes)"},
      {"slot_94", "subvector slot 0x94 (user causes)"},
      {"slot_95", "subvector slot 0x95 (install causes)"},
      {"slot_96", "subvector slot 0x96 (failure causes)"},
  };
  for (const auto& [name, label] : labels) {
    const cli::Item* slot = At(items, {name});
    ASSERT_NE(slot, nullptr) << name;
    EXPECT_EQ(slot->label, label);
  }
  // This also guards the cases above: were the unchanged area marked somewhere, an anomaly there
  // could not be put down to a case's change.
  for (const cli::Item& i : items) EXPECT_TRUE(i.Sound()) << i.name;  // the build's work area, as it is
}

// Slot 0 of the failure causes, owned by the code point 0xA000 of a cause record with one
// qualifier: it is the fallback slot only when it holds the fallback's bytes and nothing
// after them, whatever it begins with.
struct FallbackCase {
  const char* what;
  Bytes slot;  // its first bytes; the rest stays zero
  // The offset of one extra byte set to 0x01 after the copy; 0 stands for no extra byte.
  std::size_t extraAt = 0;
  bool fallback;
};
void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.what; }

class FallbackSlot : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(FallbackSlot, IsTheFallbacksBytesAndNothingAfterThem) {
  const FallbackCase& c = GetParam();
  Area w = Built();
  // One cause record, one qualifier and a code point at index 0 of the first list make slot 0
  // belong to that code point: slot 3n + j with n = 0 and j = 0. The code point 0xA000 takes the
  // place of the default that Built stored.
  w.causeRecordCount = 1;
  w.failureCauses.qualifierCount = 1;
  support::Store16(w.failureCauses.firstList, 0xA000);
  auto* slot = reinterpret_cast<std::uint8_t*>(&w.failureCauses.slots[0]);
  std::memcpy(slot, c.slot.data(), c.slot.size());
  if (c.extraAt != 0) slot[c.extraAt] = 0x01;

  const auto items = Decode(w);
  const cli::Item* item = At(items, {"failure_causes", "first_list", "code_point", "qualifier_slot"});
  ASSERT_NE(item, nullptr);
  // Compared as a bool in both directions, so a slot wrongly called the fallback fails as well as
  // a fallback that goes unnoticed.
  EXPECT_EQ(item->note.find("the fallback slot") != std::string::npos, c.fallback) << item->note;

  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&w);
  // The same bytes go through the read-back of the build, which must come to the same verdict as
  // the tree. The step is matched by its full text, so a change of wording there has to be made
  // here too.
  const auto steps = cli::ReadBackBuild(std::span(bytes, sizeof w));
  const bool named = std::any_of(steps.begin(), steps.end(), [](const cli::BuildStep& s) {
    return s.text == "slot 0 is the fallback slot: the qualifier record or its 45 data bytes could not be read";
  });
  EXPECT_EQ(named, c.fallback);
}

const Bytes kFallback(std::begin(alert::kFallbackSlot), std::end(alert::kFallbackSlot));

// The extra bytes sit at the two ends of what follows the fallback: directly after its last byte,
// and in the last byte of the slot. A comparison that stops early, or one that leaves out the
// slot's end, fails one of them.
INSTANTIATE_TEST_SUITE_P(
    Cases, FallbackSlot,
    ::testing::Values(FallbackCase{"the_fallback", kFallback, 0, true},
                      FallbackCase{"a_second_data_byte", kFallback, sizeof alert::kFallbackSlot, false},
                      FallbackCase{"the_last_data_byte", kFallback, sizeof(alert::QualifierSlot) - 1, false},
                      FallbackCase{"another_identifier", {0x12, 0x00, 0x00, 0x01, 0x6F}, 0, false},
                      FallbackCase{"another_data_byte", {0x11, 0x00, 0x00, 0x01, 0x70}, 0, false}),
    [](const ::testing::TestParamInfo<FallbackCase>& param) { return std::string(param.param.what); });

}  // namespace
