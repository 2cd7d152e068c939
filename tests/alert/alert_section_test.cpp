// The alert section of the record: the empty-alert marker, the whole work area under
// key 0x0406, and a record with every section in its order.
#include <gtest/gtest.h>

#include <cstring>

#include "alert/work_area.h"
#include "common/block_builder.h"
#include "common/driver_machine.h"
#include "record/formatter.h"
#include "record/record_buffer.h"
#include "record/sections.h"

namespace {

using platform::FarPtr;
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
  const FarPtr empty = mem.Put(Block().Chars("GA").Zeros(23).bytes);
  const auto e = Run(empty);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].key, 0x0401u);
  EXPECT_TRUE(e[0].data.empty()) << "entry length 8";
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&alert::Work())[15], 0x5A);
}

TEST_F(AlertSection, EveryOtherAcceptedBlockGivesTheWholeWorkArea) {
  platform::CallerMemory tail(dm.machine, {.size = 64});
  const FarPtr blocks[] = {mem.Put(Block().Chars("GA").Zeros(22).U8(1).bytes), mem.Put(Block().Chars("IN").Zeros(23).bytes),
                           mem.Put(Block().Chars("AP").Zeros(23).bytes), tail.PutAtEnd(Block().Chars("GA").Zeros(10).bytes)};
  for (const FarPtr b : blocks) {
    const auto e = Run(b);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].key, 0x0406u);
    EXPECT_EQ(e[0].data.size(), alert::kWorkAreaSize) << "entry length 9519";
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
  const FarPtr error = mem.Put(Block().Chars("ER").U32(1).U32(2).Far({}).Far({0, big}).bytes);
  const FarPtr alertBlock = mem.Put(Block().Chars("GA").U8(1).Zeros(22).bytes);
  const FarPtr data = mem.Put(Block().Chars("DS").U8('R').Far({}).U16(1).U8(0).Far({}).U8(1).Far(text).U32(0).bytes);
  Block probe;
  probe.Far(alertBlock).Far({}).Far(data).Far(error).Far(text).Far(mem.PutText("PX"));
  record::EmptyRecord();
  record::FormatProbe(mem.Put(probe.bytes), 1);
  EXPECT_EQ(Keys(CurrentRecord()), (std::vector<std::uint32_t>{0x0118, 7, 0x0008, 0x0009, 0x0101, 0x0102, 0x0104, 0x0201,
                                                               0x0202, 0x0204, 0x0500, 0x0709, 0x070D}));
}

}  // namespace
