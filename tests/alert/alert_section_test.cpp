// The alert section of the record: the empty-alert marker, the whole work area under
// key 0x0406, and a record with every section in its order.
#include <gtest/gtest.h>

#include <cstring>

#include "alert/builder.h"
#include "alert/work_area.h"
#include "common/caller_blocks.h"
#include "common/driver_machine.h"
#include "record/formatter.h"
#include "record/record_buffer.h"
#include "record/sections.h"

namespace {

using platform::FarPtr;
using testing_support::AlertHeader;
using testing_support::Block;
using testing_support::CurrentRecord;
using testing_support::DriverMachine;
using testing_support::Entry;
using testing_support::Keys;
using testing_support::TextEntry;

class AlertSection : public ::testing::Test {
 protected:
  DriverMachine dm;
  platform::CallerMemory mem{dm.machine};
  std::vector<Entry> Run(FarPtr block) {
    record::EmptyRecord();
    record::AlertSection(block);
    return CurrentRecord();
  }
};

TEST_F(AlertSection, TheEmptyBlockIsABareMarkerAndLeavesTheWorkAreaAlone) {
  std::memset(&alert::Work(), 0x5A, 16);
  const FarPtr empty = mem.Put(testing_support::EmptyAlertBlock().bytes);
  const auto e = Run(empty);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].key, QORDD_KEY_EMPTY_ALERT);
  EXPECT_TRUE(e[0].data.empty()) << "entry length 8";
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&alert::Work())[15], 0x5A);
}

// The work area is built in the record's room, over stale bytes, byte for byte as the
// builder builds it in the static work area, host text area included.
TEST_F(AlertSection, EveryOtherAcceptedBlockGivesTheWholeWorkArea) {
  std::uint8_t* host = alert::Work().hostTextArea;
  for (std::size_t i = 0; i < sizeof alert::Work().hostTextArea; ++i) host[i] = static_cast<std::uint8_t>('A' + i % 26);
  host[alert::host::kLength354.at] = 7;
  host[alert::host::kLength354.at + 1] = 0;
  platform::CallerMemory tail(dm.machine, {.size = 64});
  // A GA block with one byte that is not zero, IN and AP blocks of zeros, and a GA block cut short.
  const FarPtr blocks[] = {
      mem.Put(Block().Chars("GA").Zeros(22).U8(1).bytes), mem.Put(AlertHeader({.eye = QORDD_EYE_ALERT_IN}).bytes),
      mem.Put(AlertHeader({.eye = QORDD_EYE_ALERT_AP}).bytes), tail.PutAtEnd(Block().Chars("GA").Zeros(10).bytes)};
  for (const FarPtr b : blocks) {
    std::memset(record::Record().data, 0x5A, sizeof record::Record().data);
    const auto e = Run(b);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].key, QORDD_KEY_ALERT_WORK_AREA);
    EXPECT_EQ(e[0].data.size(), alert::kWorkAreaSize) << "entry length 9519";
    alert::BuildAlert(b, alert::Work());
    EXPECT_EQ(std::memcmp(e[0].data.data(), &alert::Work(), alert::kWorkAreaSize), 0);
  }
  EXPECT_EQ(CurrentRecord()[0].data[4], 1) << "a block cut short is built too: the clearing step's fields";
}

TEST_F(AlertSection, AWorkAreaThatNoLongerFitsIsDroppedWholeAndTheDataSectionStillFollows) {
  // The error section's counted data fills the record so far that 9519 bytes no longer fit.
  const std::uint16_t big = dm.machine.AllocSegment({.size = 45000});
  auto bytes = dm.machine.Bytes(big);
  bytes[0] = std::byte{41000 & 0xFF};
  bytes[1] = std::byte{41000 >> 8};
  const FarPtr text = mem.PutText("probe");
  const FarPtr error = mem.Put(testing_support::ErrorBlock(1, 2, {}, {0, big}).bytes);
  const FarPtr alertBlock = mem.Put(AlertHeader({.type = 1}).bytes);
  const FarPtr data = mem.Put(
      testing_support::DataBlock('R', {}, 1, {{QORDD_NAME_KIND_NONE, {}, QORDD_DATA_KIND_TEXT, text, 0}}).bytes);
  const FarPtr productId = mem.PutText("PX");
  record::EmptyRecord();
  record::FormatProbe(
      testing_support::PutProbeBlock(
          mem, {.alert = alertBlock, .data = data, .error = error, .probeText = text, .productId = productId}),
      1);
  EXPECT_EQ(
      Keys(CurrentRecord()),
      (std::vector<std::uint32_t>{QORDD_KEY_CONTENTS_MASK, QORDD_KEY_PRODUCT_ID, QORDD_KEY_PROBE_TEXT,
                                  QORDD_KEY_PROBE_NUMBER, QORDD_KEY_DATE, QORDD_KEY_TIME, QORDD_KEY_PROBE_TEXT_AGAIN,
                                  QORDD_KEY_ERROR_FIRST_NUMBER, QORDD_KEY_ERROR_SECOND_NUMBER, QORDD_KEY_ERROR_DATA,
                                  QORDD_KEY_DATA_FLAG, QORDD_KEY_DATA_TYPE, QORDD_KEY_ITEM_TEXT}));
}

}  // namespace
