// The driver as the kernel sees it: the device header, INIT, and the command table.
#include <gtest/gtest.h>

#include <cstring>

#include "common/driver_machine.h"
#include "common/reader_thread.h"
#include "driver/device_state.h"
#include "handoff/handover_state.h"
#include "kernel/kernel_data.h"
#include "kernel/resident_code.h"
#include "platform/cpu.h"
#include "platform/requests.h"
#include "support/data_segment.h"
#include "support/far_memory.h"

namespace {

using platform::RequestPacket;
using testing_support::DriverMachine;
namespace request = platform::request;

// The machine is made with false, the form the tests below use when they send INIT themselves, so
// the segment is seen before initialization.
TEST(DeviceHeader, LiesAtOffsetZeroOfTheDataSegmentWithItsExactFields) {
  DriverMachine dm(false);
  const auto data = dm.machine.Bytes(dm.driver.dataSelector);
  const std::uint8_t expected[26] = {0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0xC8, 0x00, 0x00, 0x08, 0x00, '$', 'Q', 'O',
                                     'R',  'D',  'D',  '$',  '$',  0,    0,    0,    0,    0,    0,   0,   0};
  // Compares raw bytes, so a header field that moves or changes its width or byte order fails here
  // even if the code using it still agrees with itself.
  EXPECT_EQ(std::memcmp(data.data(), expected, sizeof expected), 0);
  EXPECT_EQ(data.size(), 61632u);
  EXPECT_EQ(dm.machine.Bytes(dm.driver.codeSelector).size(), 3540u);
  EXPECT_EQ(dm.driver.name, "$QORDD$$");
  EXPECT_EQ(dm.driver.strategy.offset, 0);
  EXPECT_EQ(dm.idc.entry, (platform::FarPtr{8, dm.driver.codeSelector}));
}

TEST(Init, AnswersTheKernelAndLeavesTheDriverReady) {
  DriverMachine dm(false);
  platform::Machine& m = dm.machine;
  RequestPacket init(m, request::kInit);
  // A value INIT has to overwrite; the zero checked below could otherwise have been there from the
  // start.
  init.SetByte(request::kUnits, 0x55);
  EXPECT_EQ(platform::SendInit(m, dm.driver, init), 0x0100);
  EXPECT_EQ(init.Byte(request::kUnits), 0);
  EXPECT_EQ(init.Word(request::kInitPointer), 3540);
  EXPECT_EQ(init.Word(request::kInitDataEnd), 61632);

  // The services in the order initialization calls them.
  std::vector<std::uint8_t> calls;
  for (const auto& c : m.ServiceLog()) calls.push_back(c.function);
  // The two 0x17 calls are a pair: the first makes the mapping of the slot and the second gives it
  // back, as the next test shows by their DH values 1 and 2.
  EXPECT_EQ(calls, (std::vector<std::uint8_t>{0x16, 0x17, 0x17, 0x24, 0x13}));
  EXPECT_EQ(m.ServiceLog()[0].address, kernel::DevHlpSlot()) << "the physical address asked for is the slot's";
  EXPECT_EQ(m.Locks(), 1u) << "the long-term lock of initialization's own code segment is kept";
  EXPECT_EQ(m.KernelProcess().Ldt().InUse(), 0) << "the writable mapping of the slot lived only for the write";

  std::uint8_t slot[4];
  support::CopyFromFar(slot, kernel::DevHlpSlot(), 4);
  // The slot holds a far pointer with the offset first and the low byte first in each word: bytes
  // 34 12 78 56 would be offset 0x1234, selector 0x5678.
  EXPECT_EQ(slot[0] | slot[1] << 8, m.DevHlpEntry().offset);
  EXPECT_EQ(slot[2] | slot[3] << 8, m.DevHlpEntry().selector);
  EXPECT_EQ(kernel::Data().devHlpEntry, m.DevHlpEntry());
  EXPECT_EQ(kernel::Data().globalInfo, (platform::FarPtr{0, m.GlobalInfoSelector()}));

  const handoff::HandoverState& h = handoff::Handover();
  EXPECT_EQ(h.submitBusy, 0);
  EXPECT_EQ(h.recordReady, 0);
  EXPECT_EQ(h.readerWaiting, 0);
  // The delivery state stays at this value until the first delivery sets it to 1. That is how the
  // first read knows there is no earlier record to release.
  EXPECT_EQ(h.deliveryState, 0x30);
  EXPECT_EQ(driver::DeviceOpen(), 0);
}

TEST(Init, AsksForA32ByteWritableMappingOfTheSlotAndALongTermWaitingLock) {
  DriverMachine dm(false);
  platform::Machine& m = dm.machine;
  RequestPacket init(m, request::kInit);
  ASSERT_EQ(platform::SendInit(m, dm.driver, init), 0x0100);
  const auto log = m.ServiceLog();
  // Fatal on a mismatch, because the entries are picked by index below.
  ASSERT_EQ(log.size(), 5u);
  for (const auto& c : log) EXPECT_TRUE(c.supported && !c.failed) << "function " << int{c.function};

  const platform::ServiceCall& virtToPhys = log[0];
  EXPECT_EQ((platform::FarPtr{virtToPhys.in.si, virtToPhys.in.ds}), kernel::DevHlpSlot());

  const platform::ServiceCall& map = log[1];
  // Each step has to hand its result to the next: the address returned in AX:BX goes into the
  // mapping call, and the selector that call returns in ES goes into the release.
  EXPECT_EQ(map.in.AxBx(), virtToPhys.out.AxBx()) << "the slot's own physical address";
  EXPECT_EQ(map.in.cx, 32) << "32 bytes, no more";
  EXPECT_EQ(map.in.Dh(), 1) << "readable and writable";

  const platform::ServiceCall& release = log[2];
  EXPECT_EQ(release.in.Dh(), 2);
  EXPECT_EQ(release.in.ax, map.out.es) << "the selector the mapping made";

  EXPECT_EQ(log[3].in.Al(), 1) << "the global information segment's variable";

  const platform::ServiceCall& lock = log[4];
  EXPECT_EQ(lock.in.ax, dm.driver.initCodeSelector);
  EXPECT_EQ(lock.in.Bh(), 1) << "long-term";
  EXPECT_EQ(lock.in.Bl(), 0) << "waiting until it can be had";
}

// Uses a default-made DriverMachine, unlike the INIT tests, so the commands meet a driver that is
// ready. Each Send builds a fresh request packet, so no status is carried from one command to the
// next.
class Commands : public ::testing::Test {
 protected:
  DriverMachine dm;
  std::uint16_t Send(std::uint8_t command) {
    RequestPacket p(dm.machine, command);
    return platform::SendRequest(dm.driver, p);
  }
};

TEST_F(Commands, ASecondOpenIsRefusedAndTheFirstOpenerKeepsTheDevice) {
  EXPECT_EQ(Send(request::kOpen), 0x0100);
  // Leaves only the refused open's calls in the log, so that exactly one entry can be expected.
  dm.machine.ClearServiceLog();
  // Kept in a variable instead of going through Send, because the completion is checked against
  // this packet's address.
  RequestPacket second(dm.machine, request::kOpen);
  EXPECT_EQ(platform::SendRequest(dm.driver, second), 0x8114);
  const auto log = dm.machine.ServiceLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].function, 0x01) << "the refused open is completed through DevDone";
  EXPECT_EQ(log[0].address, second.Address());
  EXPECT_EQ(driver::DeviceOpen(), 1);
  EXPECT_EQ(Send(request::kClose), 0x0100);
  EXPECT_EQ(Send(request::kOpen), 0x0100) << "after a close the next open succeeds";
}

TEST_F(Commands, ACloseWhileClosedIsDoneAndLeavesItClosed) {
  EXPECT_EQ(Send(request::kClose), 0x0100);
  EXPECT_EQ(driver::DeviceOpen(), 0);
}

TEST_F(Commands, EveryCommandOutsideTheServedOnesIsUnknownAndChangesNothing) {
  const handoff::HandoverState before = handoff::Handover();
  // An int, because an 8-bit counter would wrap from 255 to 0 and the loop would never end. Of the
  // 256 codes six are skipped, which leaves 250 to be refused.
  for (int code = 0; code < 256; ++code) {
    const bool served = code == 0 || code == 4 || code == 13 || code == 14 || code == 16 || code == 20;
    if (served) continue;
    EXPECT_EQ(Send(static_cast<std::uint8_t>(code)), 0x8103) << code;
  }
  // These two are served, but they must leave the handoff as untouched as the unknown ones, so
  // they run before the comparison.
  EXPECT_EQ(Send(request::kGenericIoctl), 0x0100);
  EXPECT_EQ(Send(request::kDeinstall), 0x0100);
  const handoff::HandoverState& after = handoff::Handover();
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  EXPECT_EQ(driver::DeviceOpen(), 0);
}

// Calls the strategy entry directly, since SendRequest does not show the registers. ES:BX carries
// the packet's address and DS the driver's data segment, and the call is made inside a kernel
// section.
TEST_F(Commands, TheStrategyEntryGivesBackEsAndBx) {
  RequestPacket p(dm.machine, request::kGenericIoctl);
  platform::Registers regs;
  regs.es = p.Address().selector;
  regs.bx = p.Address().offset;
  regs.ds = dm.driver.dataSelector;
  platform::Machine::KernelSection inKernel;
  platform::FarCall(dm.driver.strategy, regs);
  EXPECT_EQ(regs.es, p.Address().selector);
  EXPECT_EQ(regs.bx, p.Address().offset);
  EXPECT_EQ(p.Status(), 0x0100);
}

}  // namespace
