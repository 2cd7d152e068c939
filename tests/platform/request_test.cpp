// Requests as the kernel sends them: a request is final only once its status has the
// done bit, set by the strategy routine or by DevDone, from whichever thread.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "common/deadline.h"
#include "platform/cpu.h"
#include "platform/loader.h"
#include "platform/machine.h"
#include "platform/requests.h"

namespace {

using platform::Machine;
using platform::Registers;
namespace request = platform::request;

// A status without the done bit, so that what DevDone adds shows.
constexpr std::uint16_t kUnfinished = 0x0005;

void StoreStatus(const Registers& r, std::uint16_t status) {
  std::byte* at = platform::Access({static_cast<std::uint16_t>(r.bx + request::kStatus), r.es}, 2,
                                   platform::AccessKind::Write);
  at[0] = static_cast<std::byte>(status & 0xFF);
  at[1] = static_cast<std::byte>(status >> 8);
}

void CallDevDone(platform::FarPtr packet) {
  Registers d;
  d.dx = 0x01;
  d.es = packet.selector;
  d.bx = packet.offset;
  platform::FarCall(platform::ThisMachine().DevHlpEntry(), d);
}

// Strategy routines of a driver that is only a code segment: one leaves the request
// pending, one finishes it with DevDone before it returns.
void LeavesItPending(Registers& r) { StoreStatus(r, kUnfinished); }
void FinishesItWithDevDone(Registers& r) {
  StoreStatus(r, kUnfinished);
  CallDevDone({r.bx, r.es});
}

platform::LoadedDriver DriverWithStrategy(Machine& m, platform::EntryRoutine strategy) {
  platform::LoadedDriver d;
  d.codeSelector = m.AllocSegment({.size = 16, .type = platform::SegmentType::CodeExecuteRead});
  d.dataSelector = m.AllocSegment({.size = 16});
  d.strategy = platform::FarPtr{0, d.codeSelector};
  m.RegisterEntry(d.strategy, strategy);
  return d;
}

TEST(Requests, DevDoneInsideTheStrategyRoutineSetsTheDoneBitAndNothingWaits) {
  Machine m;
  Machine::Binding self(m, m.KernelProcess());
  const platform::LoadedDriver driver = DriverWithStrategy(m, FinishesItWithDevDone);
  platform::RequestPacket packet(m, request::kRead);
  EXPECT_EQ(platform::SendRequest(driver, packet), kUnfinished | request::kDone);
  ASSERT_FALSE(m.ServiceLog().empty());
  EXPECT_EQ(m.ServiceLog().back().address, packet.Address());
}

// The requester, once its request has come back, waits here until the test lets it go,
// so that the test's WaitUntilBlocked returns whether or not the request waited.
constexpr std::uint32_t kParked = 0x00C0FFEE;

TEST(Requests, APendingRequestWaitsUninterruptiblyUntilDevDoneFromAnotherThread) {
  Machine m;
  const platform::LoadedDriver driver = DriverWithStrategy(m, LeavesItPending);
  platform::RequestPacket packet(m, request::kRead);
  std::atomic<platform::ThreadId> id{0};
  std::atomic<bool> returned{false};
  std::optional<std::uint16_t> status;
  std::thread requester([&] {
    Machine::Binding t(m, m.KernelProcess());
    id = t.Id();
    status = platform::SendRequest(driver, packet);
    returned = true;
    Machine::KernelSection inKernel;
    m.ProcBlock(platform::ThisCpu(), kParked, false);
  });
  while (id == 0) std::this_thread::yield();
  m.WaitUntilBlocked(id);
  EXPECT_FALSE(returned) << "the strategy routine has returned, but the request is not done";
  EXPECT_EQ(packet.Status(), kUnfinished);

  m.Signal(id);
  EXPECT_TRUE(m.IsBlocked(id));
  EXPECT_FALSE(returned) << "a signal does not end the kernel's wait for a request";

  Machine::Binding self(m, m.KernelProcess());
  {
    Machine::KernelSection inKernel;
    CallDevDone(packet.Address());
  }
  m.WaitUntilBlocked(id);
  EXPECT_TRUE(returned);
  EXPECT_EQ(status, kUnfinished | request::kDone);
  {
    Machine::KernelSection inKernel;
    m.ProcRun(kParked);
  }
  requester.join();
}

// DevDone writes the packet's status word where the packet lies: one whose status word
// ends at its segment's last byte is done; one a byte further faults, whole, rather
// than writing past the limit.
constexpr std::uint32_t kPacketSegment = 64;
constexpr std::uint16_t kStatusAtTheEnd = kPacketSegment - request::kStatus - 2;

TEST(Requests, DevDoneOnAStatusWordEndingAtTheSegmentsLimitSetsTheDoneBit) {
  Machine m;
  Machine::Binding self(m, m.KernelProcess());
  const std::uint16_t sel = m.AllocSegment({.size = kPacketSegment});
  {
    Machine::KernelSection inKernel;
    CallDevDone({kStatusAtTheEnd, sel});
  }
  EXPECT_EQ(m.Bytes(sel)[kPacketSegment - 1], std::byte{request::kDone >> 8});
  ASSERT_FALSE(m.ServiceLog().empty());
  EXPECT_FALSE(m.ServiceLog().back().failed);
}

TEST(RequestsDeathTest, DevDoneOnAStatusWordPastTheSegmentsLimitFaults) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QORDD_EXPECT_DEATH(
      {
        Machine m;
        Machine::Binding self(m, m.KernelProcess());
        const std::uint16_t sel = m.AllocSegment({.size = kPacketSegment});
        Machine::KernelSection inKernel;
        CallDevDone({kStatusAtTheEnd + 1, sel});
      },
      "general protection fault: write of 5 bytes at [0-9A-F]{4}:003C");
}

}  // namespace
