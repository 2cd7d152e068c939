// The generic alert builder: intake, subvector scan and cause lists, seen through the
// work area's bytes and the diagnostics an observer receives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "alert/builder.h"
#include "alert/diagnostic.h"
#include "alert/work_area.h"
#include "common/caller_blocks.h"
#include "common/driver_machine.h"
#include "support/data_segment.h"

namespace {

using platform::FarPtr;
using testing_support::AlertHeader;
using testing_support::AlertHeaderFields;
using testing_support::DriverMachine;
using testing_support::Subvector;
using Diagnostics = std::vector<std::pair<std::uint16_t, std::uint16_t>>;
using Bytes = std::vector<std::uint8_t>;

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class AlertBuilder : public ::testing::Test {
 protected:
  DriverMachine dm;
  platform::CallerMemory mem{dm.machine};
  Diagnostics seen;
  std::uint16_t result = 0xEEEE;

  void SetUp() override {
    alert::SetDiagnosticObserver([](std::uint16_t code, std::uint16_t value,
                                    void* self) { static_cast<AlertBuilder*>(self)->seen.emplace_back(code, value); },
                                 this);
  }
  void TearDown() override { alert::SetDiagnosticObserver(nullptr, nullptr); }

  const std::uint8_t* W() const { return reinterpret_cast<const std::uint8_t*>(&alert::Work()); }
  std::uint16_t W16(std::size_t at) const { return static_cast<std::uint16_t>(W()[at] | W()[at + 1] << 8); }
  Bytes Range(std::size_t at, std::size_t n) const { return Bytes(W() + at, W() + at + n); }
  bool Zero(std::size_t at, std::size_t n) const {
    for (std::size_t i = 0; i < n; ++i)
      if (W()[at + i] != 0) return false;
    return true;
  }
  void Build(FarPtr block) {
    seen.clear();
    result = alert::BuildAlert(block, alert::Work());
  }
  void Build(const AlertHeaderFields& h) { Build(mem.Put(AlertHeader(h).bytes)); }
  FarPtr Far(const Bytes& b) { return mem.Put(b); }
  FarPtr CauseRecord(std::uint8_t kind, std::vector<std::uint16_t> first, std::vector<std::uint16_t> second,
                     std::uint8_t qualifiers, FarPtr records, int firstCount = -1, int secondCount = -1) {
    return mem.Put(testing_support::CauseRecord(kind, std::move(first), std::move(second), qualifiers, records,
                                                firstCount, secondCount)
                       .bytes);
  }
  FarPtr Array(const std::vector<FarPtr>& records) { return mem.Put(testing_support::FarArray(records).bytes); }
  // Qualifier data is given 45 readable bytes, as the builder asks.
  FarPtr QualifierBytes(const Bytes& data) {
    Bytes d = data;
    d.resize(std::max<std::size_t>(d.size(), 45));
    return mem.Put(d);
  }
  FarPtr QualifierText(const std::string& t) {
    Bytes d(t.begin(), t.end());
    d.push_back(0);
    return QualifierBytes(d);
  }
  FarPtr Qualifiers(const std::vector<testing_support::Qualifier>& q) {
    return mem.Put(testing_support::QualifierRecords(q).bytes);
  }
};

constexpr std::size_t kUser = 545, kInstall = 2008, kFailure = 3471;
constexpr std::size_t Slot(std::size_t block, int n, int j) { return block + 23 + (3 * n + j) * 48; }
constexpr std::size_t SubvectorSlot(int index) { return 5506 + 255 * index; }

// --- the clearing step and the intake's header ---

TEST_F(AlertBuilder, ABlockTooShortLeavesOnlyTheClearingStepsFields) {
  platform::CallerMemory tail(dm.machine, {.size = 64});
  Bytes header = AlertHeader({}).bytes;
  header.pop_back();
  Build(tail.PutAtEnd(header));  // 24 readable bytes
  EXPECT_EQ(result, 0);
  EXPECT_EQ(seen, (Diagnostics{{QORDD_DIAG_BLOCK_TOO_SHORT, 24}}));
  const FarPtr self = alert::WorkAddress();
  EXPECT_EQ(W16(0), self.offset);
  EXPECT_EQ(W16(2), self.selector);
  EXPECT_EQ(W16(4), 1);
  EXPECT_TRUE(Zero(6, 9511 - 6));
}

TEST_F(AlertBuilder, TheHostTextAreaSurvivesEachBuildAndFeedsItsFields) {
  std::uint8_t* h = alert::Work().hostTextArea;
  std::memcpy(h, "RAWBYTES", 8);
  std::memcpy(h + 10, "NINECHARS", 9);
  h[52] = 0x42;
  std::memcpy(h + 54, "HI", 3);
  std::memcpy(h + 354, "ABCDEF", 6);
  h[487] = 4;  // L2
  std::memcpy(h + 513, "Z", 1);
  Build(AlertHeaderFields{.eye = "GB"});  // even an abandoned build
  Build(AlertHeaderFields{});
  EXPECT_EQ(Range(6, 8), (Bytes{'R', 'A', 'W', 'B', 'Y', 'T', 'E', 'S'}));
  EXPECT_EQ(Range(38, 2), (Bytes{0xD5, 0xC9})) << "N I in EBCDIC";
  EXPECT_EQ(W()[92], 0x42);
  EXPECT_EQ(Range(93, 4), (Bytes{2, 0, 0xC8, 0xC9}));
  EXPECT_EQ(Range(395, 7), (Bytes{4, 0, 0xC1, 0xC2, 0xC3, 0xC4, 0}));
  EXPECT_EQ(W()[9431], 0xE9);
  EXPECT_EQ(Range(8878, 8), Range(6, 8)) << "the area itself is kept";
  std::memset(h, 0, sizeof alert::Work().hostTextArea);
}

TEST_F(AlertBuilder, AnotherEyeCatcherIsAbandoned) {
  Build(AlertHeaderFields{.eye = "GB"});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(seen, (Diagnostics{{QORDD_DIAG_EYE_CATCHER, 0x4247}}));
  EXPECT_TRUE(Zero(6, 9511 - 6));
}

TEST_F(AlertBuilder, AnEmptyInBlockGetsEveryDefault) {
  Build(AlertHeaderFields{.eye = "IN", .records = 2, .recordArray = FarPtr{0, 0x7FF8}});
  EXPECT_EQ(result, 1);
  EXPECT_EQ(seen, Diagnostics{}) << "no cause record is read for an IN block";
  EXPECT_EQ(W()[92], 0x49);
  EXPECT_EQ(W()[530], 1);
  EXPECT_EQ(Range(531, 2), (Bytes{0x21, 0x00}));
  EXPECT_EQ(W()[533], 1);
  EXPECT_EQ(Range(534, 2), (Bytes{0x10, 0x01}));
  EXPECT_EQ(W()[544], 0);
  EXPECT_EQ(Range(kFailure, 5), (Bytes{1, 1, 0, 0x10, 0x00}));
  EXPECT_EQ(Range(kFailure + 13, 2), (Bytes{0x30, 0xE1}));
  EXPECT_EQ(Range(8058, 3), (Bytes{0x96, 0, 0}));
  EXPECT_TRUE(Zero(kUser, 1463));
  EXPECT_TRUE(Zero(kInstall, 1463));
  EXPECT_TRUE(Zero(6, 92 - 6)) << "the host text area is zero, and so is all derived from it";
  EXPECT_TRUE(Zero(93, 530 - 93));
}

TEST_F(AlertBuilder, HeaderFieldsAreStoredHighByteFirst) {
  Build(AlertHeaderFields{.eye = "AP", .type = 3, .description = 0x1234, .causeCount = 2, .causes = {0x0102, 0x0304}});
  EXPECT_EQ(W()[92], 0) << "only an IN block sets the flag";
  EXPECT_EQ(W()[530], 3);
  EXPECT_EQ(Range(531, 2), (Bytes{0x12, 0x34}));
  EXPECT_EQ(W()[533], 2);
  EXPECT_EQ(Range(534, 4), (Bytes{0x01, 0x02, 0x03, 0x04}));
  Build(AlertHeaderFields{.causeCount = 6});
  EXPECT_EQ(seen, (Diagnostics{{QORDD_DIAG_PROBABLE_CAUSE_COUNT, 6}}));
  EXPECT_EQ(W()[533], 1);
  EXPECT_EQ(Range(534, 2), (Bytes{0x10, 0x01}));
  Build(AlertHeaderFields{.records = 4});
  EXPECT_EQ(seen, (Diagnostics{{QORDD_DIAG_CAUSE_RECORD_COUNT, 4}}));
  EXPECT_EQ(W()[544], 0);
  EXPECT_EQ(W()[kFailure], 1) << "the default failure cause";
}

TEST_F(AlertBuilder, ABlockStartingAWhole64KSegmentIsAccepted) {
  platform::CallerMemory whole(dm.machine);  // 65536 bytes, the block at offset 0
  const FarPtr block = whole.Put(AlertHeader({.type = 2}).bytes);
  ASSERT_EQ(block.offset, 0);
  Build(block);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(W()[530], 2);
}

// --- subvector data ---

TEST_F(AlertBuilder, SubvectorDataIsTakenUpTo500BytesOfWholeSubvectors) {
  Bytes six;
  for (int i = 0; i < 6; ++i) six = Join({six, Subvector(0x10, Bytes(98, static_cast<std::uint8_t>(i)))});
  six.push_back(0);
  Build(AlertHeaderFields{.subvectors = Far(six)});
  EXPECT_EQ(W16(4934), 500);
  EXPECT_EQ(seen, (Diagnostics{{QORDD_DIAG_SUBVECTOR_BEYOND_LIMIT, 600}}));
  EXPECT_EQ(W()[SubvectorSlot(alert::kSlot10) + 2], 4) << "the fifth is the last taken";

  platform::CallerMemory tail(dm.machine, {.size = 64});
  const Bytes exact = Join({Subvector(0x01, {1, 2}), Subvector(0x05, {3})});
  Build(AlertHeaderFields{.subvectors = tail.PutAtEnd(exact)});
  EXPECT_EQ(W16(4934), exact.size()) << "data ending at the last readable byte, with no zero length byte";
  EXPECT_EQ(seen, Diagnostics{});

  Build(AlertHeaderFields{.subvectors = tail.PutAtEnd(Bytes{9, 1})});
  EXPECT_EQ(W16(4934), 0);
  EXPECT_EQ(seen, (Diagnostics{{QORDD_DIAG_SUBVECTOR_BEYOND_LIMIT, 9}}));
  Build(AlertHeaderFields{.subvectors = Far({0, 4, 1, 2})});
  EXPECT_EQ(W16(4934), 0);
  EXPECT_EQ(seen, Diagnostics{});
  EXPECT_EQ(Range(4936, 4), Bytes(4, 0)) << "nothing of the caller's bytes after the whole subvectors taken";
  Build(AlertHeaderFields{.subvectors = FarPtr{0x10, 0x7FF8}});
  EXPECT_EQ(seen, (Diagnostics{{QORDD_DIAG_SUBVECTORS_UNREADABLE, 0x10}}));
}

TEST_F(AlertBuilder, SubvectorsAreFiledByKeyAndTheLastOfAKeyWins) {
  const Bytes big = Subvector(0x48, Bytes(253, 0xAB));  // a whole 255-byte slot
  const Bytes data = Join({Subvector(0x04, {1, 2, 3, 4}), Subvector(0x04, {9}), big, Bytes{0}});
  Build(AlertHeaderFields{.subvectors = Far(data)});
  EXPECT_EQ(Range(SubvectorSlot(alert::kSlot04), 7), (Bytes{3, 0x04, 9, 2, 3, 4, 0}))
      << "the second copies over the first from the slot's start; the first's longer tail stays";
  EXPECT_EQ(Range(SubvectorSlot(alert::kSlot48), 255), big);
  EXPECT_EQ(W()[SubvectorSlot(alert::kSlot48) + 255], 0) << "the next slot begins after 255 bytes";
  EXPECT_TRUE(Zero(SubvectorSlot(alert::kSlot01), 255));
}

TEST_F(AlertBuilder, GenericAlertDataAndProbableCauseSubvectorsOverrideTheHeader) {
  const Bytes data = Join(
      {Subvector(QORDD_SUBVECTOR_GENERIC_ALERT, {0, 0, 7, 0xAB, 0xCD}),
       Subvector(QORDD_SUBVECTOR_GENERIC_ALERT, {0, 0, 5, 0x12, 0x34}),
       Subvector(QORDD_SUBVECTOR_PROBABLE_CAUSES, {0xA1, 0xA2, 0xB1, 0xB2, 1, 2, 3, 4, 5, 6, 7, 8, 9})});
  Build(AlertHeaderFields{
      .type = 9, .description = 0x1111, .causeCount = 1, .causes = {0x2222}, .subvectors = Far(data)});
  EXPECT_EQ(W()[530], 5) << "the second 0x92 wins";
  EXPECT_EQ(Range(531, 2), (Bytes{0x12, 0x34})) << "in the byte order it had in the subvector";
  EXPECT_EQ(W()[533], 5) << "length 15 still gives 5";
  EXPECT_EQ(Range(534, 4), (Bytes{0xA1, 0xA2, 0xB1, 0xB2}));
  Build(AlertHeaderFields{.type = 9,
                          .subvectors = Far(Join({Subvector(QORDD_SUBVECTOR_GENERIC_ALERT, {0, 0, 0, 0, 0}),
                                                  Subvector(QORDD_SUBVECTOR_PROBABLE_CAUSES, {})}))});
  EXPECT_EQ(W()[530], 1) << "type 0 from the subvector leaves the default";
  EXPECT_EQ(Range(531, 2), (Bytes{0x21, 0x00}));
  EXPECT_EQ(Range(533, 3), (Bytes{1, 0x10, 0x01})) << "a 0x93 of length 2 gives no code point";
}

TEST_F(AlertBuilder, OtherSubvectorsAreListedByAddressUpToSixteen) {
  Bytes data;
  for (int i = 0; i < 17; ++i) data = Join({data, Subvector(static_cast<std::uint8_t>(0x20 + i), {0})});
  data.push_back(0);
  Build(AlertHeaderFields{.subvectors = Far(data)});
  EXPECT_EQ(W16(5436), 16);
  EXPECT_EQ(seen, (Diagnostics{{QORDD_DIAG_OTHER_LIST_FULL, 48}}));
  const FarPtr self = alert::WorkAddress();
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(W16(5438 + 4 * i) - self.offset, 4936 + 3 * i) << i;
    EXPECT_EQ(W16(5438 + 4 * i + 2), self.selector);
  }
  EXPECT_TRUE(Zero(SubvectorSlot(0), 2550));
}

TEST_F(AlertBuilder, CauseKindsAreNotedInTheOrderFirstMet) {
  const FarPtr failure = CauseRecord(0, {0x0001}, {0x0002}, 0, {});
  const Bytes data = Join({Subvector(QORDD_SUBVECTOR_INSTALL_CAUSES, {1}), Subvector(QORDD_SUBVECTOR_USER_CAUSES, {2}),
                           Subvector(QORDD_SUBVECTOR_INSTALL_CAUSES, {3})});
  Build(AlertHeaderFields{.records = 1, .recordArray = Array({failure}), .subvectors = Far(data)});
  EXPECT_EQ(Range(8058, 3), (Bytes{0x95, 0x94, 0x96}));
  Build(AlertHeaderFields{.subvectors = Far(Subvector(QORDD_SUBVECTOR_FAILURE_CAUSES, {1, 2}))});
  EXPECT_TRUE(Zero(kFailure, 1463)) << "a failure causes subvector stands instead of the default";
  EXPECT_EQ(Range(8058, 3), (Bytes{0x96, 0, 0}));
}

// --- cause records and qualifiers ---

TEST_F(AlertBuilder, QualifiersAreHandedOutInOrderAcrossBothListsOfARecord) {
  const FarPtr q = Qualifiers({{0x01, 0, QualifierBytes({3, 0x01, 0x02, 0x03})},
                               {0x02, 1, QualifierText("ABC")},
                               {0x03, 0, QualifierBytes({1, 0xFF})},
                               {0x04, 0, QualifierBytes({1, 0xEE})}});
  // 0xC001 takes records 0 and 1, 0x0001 none, 0xB002 record 2; the second list's
  // 0xA003 takes record 3 from the same cursor.
  const FarPtr r = CauseRecord(1, {0xC001, 0x0001, 0xB002}, {0xA003}, 4, q);
  Build(AlertHeaderFields{.records = 1, .recordArray = Array({r})});
  EXPECT_EQ(result, 1);
  EXPECT_EQ(seen, Diagnostics{});
  EXPECT_EQ(Range(kUser, 3), (Bytes{3, 1, 4}));
  EXPECT_EQ(Range(kUser + 3, 6), (Bytes{0x01, 0xC0, 0x01, 0x00, 0x02, 0xB0})) << "code points in host order";
  EXPECT_EQ(Range(kUser + 13, 2), (Bytes{0x03, 0xA0}));
  EXPECT_EQ(Range(Slot(kUser, 0, 0), 7), (Bytes{0x01, 0x00, 0x00, 3, 0x01, 0x02, 0x03}));
  EXPECT_EQ(Range(Slot(kUser, 0, 1), 7), (Bytes{0x02, 0x11, 0x00, 3, 0xC1, 0xC2, 0xC3}));
  EXPECT_EQ(Range(Slot(kUser, 2, 0), 5), (Bytes{0x03, 0x00, 0x00, 1, 0xFF}));
  EXPECT_EQ(Range(Slot(kUser, 5, 0), 5), (Bytes{0x04, 0x00, 0x00, 1, 0xEE}));
  EXPECT_TRUE(Zero(Slot(kUser, 1, 0), 48));
  EXPECT_EQ(Range(8058, 3), (Bytes{0x94, 0, 0}));
}

TEST_F(AlertBuilder, ACodePointThatWantsMoreThanIsLeftGetsNone) {
  const FarPtr q = Qualifiers({{0x01, 0, QualifierBytes({1, 0x11})}, {0x02, 0, QualifierBytes({1, 0x22})}});
  Build(AlertHeaderFields{.records = 1, .recordArray = Array({CauseRecord(0, {0xD000, 0xA000}, {}, 2, q)})});
  EXPECT_EQ(seen, (Diagnostics{{QORDD_DIAG_QUALIFIERS_LEFT_OVER, 0x0102}}));
  EXPECT_TRUE(Zero(Slot(kFailure, 0, 0), 3 * 48));
  EXPECT_EQ(W()[Slot(kFailure, 1, 0)], 0x01) << "0xA000 takes record 0";
  EXPECT_EQ(Range(kFailure + 13, 2), (Bytes{0x30, 0xE1})) << "an empty second list gets its default";
}

TEST_F(AlertBuilder, QualifiersThatCannotBeReadGetTheFallbackSlot) {
  const Bytes fallback = {0x11, 0x00, 0x00, 1, 0x6F};
  Build(AlertHeaderFields{.records = 1, .recordArray = Array({CauseRecord(0, {0xC000}, {}, 2, FarPtr{})})});
  EXPECT_EQ(seen, (Diagnostics{{QORDD_DIAG_QUALIFIERS_UNREADABLE, 0},
                               {QORDD_DIAG_QUALIFIER_UNREADABLE, 0},
                               {QORDD_DIAG_QUALIFIER_UNREADABLE, 6}}));
  EXPECT_EQ(Range(Slot(kFailure, 0, 0), 5), fallback);
  EXPECT_EQ(Range(Slot(kFailure, 0, 1), 5), fallback);

  platform::CallerMemory tail(dm.machine, {.size = 64});
  const FarPtr nearEnd = tail.PutAtEnd(Bytes{'A', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  const FarPtr q = Qualifiers({{0x07, 1, nearEnd}});
  Build(AlertHeaderFields{.records = 1, .recordArray = Array({CauseRecord(0, {0xA000}, {}, 1, q)})});
  EXPECT_EQ(seen, (Diagnostics{{QORDD_DIAG_QUALIFIER_UNREADABLE, q.offset}}))
      << "data in the last 20 bytes of a segment, even a short text";
  EXPECT_EQ(Range(Slot(kFailure, 0, 0), 5), fallback);
}

TEST_F(AlertBuilder, QualifierTextsAndBytesAreCutTo44) {
  const FarPtr q = Qualifiers({{0x01, 1, QualifierText(std::string(300, 'a'))},
                               {0x02, 0, QualifierBytes(Join({Bytes{60}, Bytes(60, 0x5A)}))},
                               {0x03, 7, QualifierBytes({1, 2})}});
  platform::CallerMemory tail(dm.machine, {.size = 64});
  const FarPtr endText = tail.PutAtEnd(Bytes(45, 'z'));
  const FarPtr q2 = Qualifiers({{0x04, 1, endText}});
  Build(AlertHeaderFields{
      .records = 2, .recordArray = Array({CauseRecord(0, {0xD000}, {}, 3, q), CauseRecord(2, {0xA000}, {}, 1, q2)})});
  EXPECT_EQ(seen, (Diagnostics{{QORDD_DIAG_TEXT_TOO_LONG, 300},
                               {QORDD_DIAG_DATA_TOO_LONG, 60},
                               {QORDD_DIAG_QUALIFIER_TYPE, 7},
                               {QORDD_DIAG_TEXT_UNTERMINATED, endText.offset}}));
  EXPECT_EQ(W()[Slot(kFailure, 0, 0) + 3], 44);
  EXPECT_EQ(W()[Slot(kFailure, 0, 0) + 4 + 43], 0x81) << "a in EBCDIC";
  EXPECT_EQ(Range(Slot(kFailure, 0, 1), 4), (Bytes{0x02, 0x00, 0x00, 44}));
  EXPECT_EQ(Range(Slot(kFailure, 0, 2), 5), (Bytes{0x03, 7, 0, 0, 0})) << "another type keeps its type byte, no data";
  EXPECT_EQ(Range(Slot(kInstall, 0, 0), 5), (Bytes{0x04, 1, 0, 0, 0}));
}

// A later record of the same kind fills the slot an earlier one filled: the slot is
// written whole, so nothing of the earlier qualifier shows beyond the later one's length.
TEST_F(AlertBuilder, ASlotFilledAgainByALaterRecordOfItsKindHoldsOnlyTheLaterQualifier) {
  auto slot = [](Bytes head) {
    head.resize(48);
    return head;
  };
  platform::CallerMemory tail(dm.machine, {.size = 64});
  const FarPtr unterminated = tail.PutAtEnd(Bytes(45, 'z'));
  platform::CallerMemory shortTail(dm.machine, {.size = 64});
  const FarPtr tooShortToRead = shortTail.PutAtEnd(Bytes{'A', 'B', 0});
  struct Case {
    const char* name;
    std::uint8_t type;
    FarPtr data;
    Bytes expected;
  };
  const Case cases[] = {
      {"a shorter text", 1, QualifierText("AB"), slot({0x02, 0x11, 0x00, 2, 0xC1, 0xC2})},
      {"fewer bytes", 0, QualifierBytes({2, 0x01, 0x02}), slot({0x02, 0x00, 0x00, 2, 0x01, 0x02})},
      {"a text without its NUL", 1, unterminated, slot({0x02, 1, 0x00, 0})},
      {"another type", 7, QualifierBytes({1, 2}), slot({0x02, 7, 0x00, 0})},
      {"data that cannot be read", 0, tooShortToRead, slot({0x11, 0x00, 0x00, 1, 0x6F})},
  };
  const FarPtr first = CauseRecord(0, {0xA000}, {}, 1, Qualifiers({{0x01, 1, QualifierText(std::string(44, 'W'))}}));
  for (const Case& c : cases) {
    const FarPtr second = CauseRecord(0, {0xA000}, {}, 1, Qualifiers({{0x02, c.type, c.data}}));
    Build(AlertHeaderFields{.records = 2, .recordArray = Array({first, second})});
    EXPECT_EQ(Range(Slot(kFailure, 0, 0), 48), c.expected) << c.name;
  }
}

TEST_F(AlertBuilder, CauseRecordChecks) {
  platform::CallerMemory tail(dm.machine, {.size = 64});
  const FarPtr shortRecord = tail.PutAtEnd(Bytes(27, 1));
  const FarPtr odd = CauseRecord(7, {0x0001}, {0x0002}, 0, {});
  const FarPtr big = CauseRecord(1, {1, 2, 3, 4, 5}, {}, 31, {}, 7);
  Build(AlertHeaderFields{.records = 3, .recordArray = Array({odd, shortRecord, big})});
  EXPECT_EQ(result, 1);
  // The qualifier records of a count of 31 are looked for, as declared, before none is taken.
  EXPECT_EQ(seen, (Diagnostics{{QORDD_DIAG_CAUSE_KIND, 7},
                               {QORDD_DIAG_CAUSE_RECORD_UNREADABLE, 1},
                               {QORDD_DIAG_FIRST_COUNT, 7},
                               {QORDD_DIAG_QUALIFIER_COUNT, 31},
                               {QORDD_DIAG_QUALIFIERS_UNREADABLE, 0}}));
  EXPECT_EQ(Range(8058, 3), (Bytes{0x96, 0x94, 0})) << "the unreadable record's kind is not noted";
  EXPECT_EQ(W()[kUser], 5);
  EXPECT_EQ(W()[kUser + 2], 0);
  EXPECT_TRUE(Zero(kInstall, 1463));

  const FarPtr a = CauseRecord(1, {0x0001, 0x0002, 0x0003}, {0x0004}, 0, {});
  const FarPtr b = CauseRecord(1, {0x00B1}, {}, 0, {});
  Build(AlertHeaderFields{.records = 2, .recordArray = Array({a, b})});
  EXPECT_EQ(Range(kUser, 2), (Bytes{1, 1}));
  EXPECT_EQ(Range(kUser + 3, 6), (Bytes{0xB1, 0x00, 0x02, 0x00, 0x03, 0x00}))
      << "positions beyond the second record's count still hold the first's";
  EXPECT_EQ(Range(kUser + 13, 2), (Bytes{0x13, 0x00})) << "its empty second list gets the user default 0x0013";

  // An array readable for two entries while three records are declared.
  platform::CallerMemory arrayTail(dm.machine, {.size = 64});
  Build(
      AlertHeaderFields{.records = 3, .recordArray = arrayTail.PutAtEnd(Join({Bytes{1, 0, 2, 0}, Bytes{3, 0, 4, 0}}))});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(seen.back().first, QORDD_DIAG_CAUSE_ARRAY_UNREADABLE);
  EXPECT_EQ(Range(8058, 3), (Bytes{0, 0, 0}));
}

// A full alert block: subvectors 0x92, 0x93 and 0x96 among others, and
// three cause records with qualifiers of both types, checked field by field.
TEST_F(AlertBuilder, AFullGenericAlertFieldByField) {
  const Bytes sv92 = Subvector(QORDD_SUBVECTOR_GENERIC_ALERT, {0x00, 0x00, 0x02, 0x40, 0x12});
  const Bytes sv93 = Subvector(QORDD_SUBVECTOR_PROBABLE_CAUSES, {0x30, 0x01, 0x30, 0x02});
  const Bytes sv96 = Subvector(QORDD_SUBVECTOR_FAILURE_CAUSES, {0x01, 0x02});
  const Bytes sv10 = Subvector(0x10, {'S', 'Y', 'S'});
  const Bytes sv31 = Subvector(0x31, {1});
  const Bytes data = Join({sv10, sv92, sv31, sv93, sv96, Bytes{0}});
  const FarPtr q0 = Qualifiers({{0x21, 1, QualifierText("DISK")}, {0x22, 0, QualifierBytes({2, 0xAA, 0xBB})}});
  const FarPtr q1 = Qualifiers({{0x31, 0, QualifierBytes({1, 0x99})}});
  const FarPtr q2 = Qualifiers({{0x41, 1, QualifierText("X")}});
  const FarPtr user = CauseRecord(1, {0xC123}, {0x0001}, 2, q0);
  const FarPtr install = CauseRecord(2, {0x0005}, {0xA001}, 1, q1);
  const FarPtr failure = CauseRecord(0, {0xB100, 0x0100}, {0x0200}, 1, q2);
  const AlertHeaderFields h{.type = 1,
                            .description = 0x5555,
                            .causeCount = 1,
                            .causes = {0x7777},
                            .records = 3,
                            .recordArray = Array({user, install, failure}),
                            .subvectors = Far(data)};
  Build(h);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(seen, Diagnostics{});

  struct Field {
    const char* name;
    std::size_t offset;
    Bytes bytes;
  };
  const Field fields[] = {
      {"value 1", 4, {1, 0}},
      {"alert type from 0x92", 530, {0x02}},
      {"description code from 0x92", 531, {0x40, 0x12}},
      {"probable causes from 0x93", 533, {2, 0x30, 0x01, 0x30, 0x02}},
      {"cause records", 544, {3}},
      {"user counts", kUser, {1, 1, 2}},
      {"user lists", kUser + 3, {0x23, 0xC1}},
      {"user second list", kUser + 13, {0x01, 0x00}},
      {"user text qualifier", Slot(kUser, 0, 0), {0x21, 0x11, 0x00, 4, 0xC4, 0xC9, 0xE2, 0xD2}},
      {"user bytes qualifier", Slot(kUser, 0, 1), {0x22, 0x00, 0x00, 2, 0xAA, 0xBB}},
      {"install counts", kInstall, {1, 1, 1}},
      {"install lists", kInstall + 3, {0x05, 0x00}},
      {"install second list", kInstall + 13, {0x01, 0xA0}},
      {"install qualifier of the second list", Slot(kInstall, 5, 0), {0x31, 0x00, 0x00, 1, 0x99}},
      {"failure counts", kFailure, {2, 1, 1}},
      {"failure lists", kFailure + 3, {0x00, 0xB1, 0x00, 0x01}},
      {"failure qualifier", Slot(kFailure, 0, 0), {0x41, 0x11, 0x00, 1, 0xE7}},
      {"subvector length", 4934, {static_cast<std::uint8_t>(data.size() - 1), 0}},
      {"other subvectors", 5436, {1, 0}},
      {"0x10 slot", SubvectorSlot(alert::kSlot10), sv10},
      {"0x92 slot", SubvectorSlot(alert::kSlot92), sv92},
      {"0x93 slot", SubvectorSlot(alert::kSlot93), sv93},
      {"0x96 slot", SubvectorSlot(alert::kSlot96), sv96},
      {"cause kinds", 8058, {0x96, 0x94, 0x95}},
  };
  for (const Field& f : fields) EXPECT_EQ(Range(f.offset, f.bytes.size()), f.bytes) << f.name;
  EXPECT_EQ(Range(4936, data.size() - 1), Bytes(data.begin(), data.end() - 1));
  EXPECT_EQ(W16(5438) - alert::WorkAddress().offset, 4936 + sv10.size() + sv92.size());
  EXPECT_TRUE(Zero(6, 530 - 6));
  EXPECT_TRUE(Zero(8061, 817));
  EXPECT_TRUE(Zero(9440, 71));
}

}  // namespace
