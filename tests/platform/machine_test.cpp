// Scheduling, interrupts, the clock and the loader of the stand-in.
#include "platform/machine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/caller_memory.h"
#include "platform/cpu.h"
#include "platform/loader.h"

namespace {

using platform::Machine;

// Runs fn on a new thread bound to the machine, inside the kernel.
template <typename Fn>
std::thread InKernelThread(Machine& m, std::atomic<platform::ThreadId>& id, Fn fn) {
  return std::thread([&m, &id, fn] {
    Machine::Binding t(m, m.KernelProcess());
    id = t.Id();
    Machine::KernelSection inKernel;
    fn();
  });
}

TEST(Scheduling, ProcRunWakesOnlyThreadsBlockedOnItsEvent) {
  Machine m;
  std::atomic<platform::ThreadId> a{0}, b{0};
  std::atomic<int> woke{0};
  auto ta = InKernelThread(m, a, [&] {
    EXPECT_FALSE(m.ProcBlock(platform::ThisCpu(), 111, true));
    woke |= 1;
  });
  auto tb = InKernelThread(m, b, [&] {
    EXPECT_FALSE(m.ProcBlock(platform::ThisCpu(), 222, true));
    woke |= 2;
  });
  while (a == 0 || b == 0) std::this_thread::yield();
  m.WaitUntilBlocked(a);
  m.WaitUntilBlocked(b);
  {
    Machine::Binding self(m, m.KernelProcess());
    Machine::KernelSection inKernel;
    EXPECT_EQ(m.ProcRun(111), 1u);
  }
  ta.join();
  EXPECT_EQ(woke, 1);
  EXPECT_TRUE(m.IsBlocked(b));
  {
    Machine::Binding self(m, m.KernelProcess());
    Machine::KernelSection inKernel;
    EXPECT_EQ(m.ProcRun(222), 1u);
  }
  tb.join();
  EXPECT_EQ(woke, 3);
}

TEST(Scheduling, ASignalInterruptsAnInterruptibleSleep) {
  Machine m;
  std::atomic<platform::ThreadId> id{0};
  std::atomic<bool> interrupted{false};
  auto t = InKernelThread(m, id, [&] { interrupted = m.ProcBlock(platform::ThisCpu(), 7, true); });
  while (id == 0) std::this_thread::yield();
  m.WaitUntilBlocked(id);
  m.Signal(id);
  t.join();
  EXPECT_TRUE(interrupted);
}

TEST(Scheduling, TheWokenThreadRunsOnlyAfterTheWakerLeavesTheKernel) {
  Machine m;
  std::atomic<platform::ThreadId> id{0};
  std::atomic<bool> wakerInside{false}, sawWakerInside{true};
  auto t = InKernelThread(m, id, [&] {
    m.ProcBlock(platform::ThisCpu(), 9, true);
    sawWakerInside = wakerInside.load();
  });
  while (id == 0) std::this_thread::yield();
  m.WaitUntilBlocked(id);
  {
    Machine::Binding self(m, m.KernelProcess());
    Machine::KernelSection inKernel;
    wakerInside = true;
    m.ProcRun(9);
    std::this_thread::yield();  // the woken thread cannot run while this one holds the kernel
    wakerInside = false;
  }
  t.join();
  EXPECT_FALSE(sawWakerInside);
}

TEST(Interrupts, AnArmedInterruptRunsNestedAtItsWindowWithInterruptsDisabled) {
  Machine m;
  Machine::Binding t(m, m.KernelProcess());
  bool ran = false;
  platform::ArmInterrupt(3, [&] {
    ran = true;
    EXPECT_FALSE(platform::InterruptsEnabled());
  });
  platform::DisableInterrupts();  // window 1, before the flag is cleared
  platform::InterruptWindow();    // disabled: not counted
  platform::EnableInterrupts();   // window 2, once the flag is set again
  EXPECT_FALSE(ran);
  platform::InterruptWindow();  // window 3
  EXPECT_TRUE(ran);
  EXPECT_TRUE(platform::InterruptsEnabled());
  EXPECT_FALSE(platform::InterruptArmed());
}

TEST(Clock, AFixedTimeFillsTheGlobalInformationSegment) {
  Machine m;
  m.SetFixedTime({.year = 1993, .month = 3, .day = 5, .hour = 9, .minute = 7, .second = 2, .hundredths = 4});
  const auto gis = m.Bytes(m.GlobalInfoSelector());
  auto at = [&](int i) { return std::to_integer<int>(gis[i]); };
  EXPECT_EQ(at(8), 9);
  EXPECT_EQ(at(9), 7);
  EXPECT_EQ(at(10), 2);
  EXPECT_EQ(at(11), 4);
  EXPECT_EQ(at(16), 5);
  EXPECT_EQ(at(17), 3);
  EXPECT_EQ(at(18) | at(19) << 8, 1993);
  EXPECT_EQ(at(20), 5) << "5 March 1993 was a Friday";
}

void Nothing(platform::Registers&) {}

TEST(Loader, PlacesTheSegmentsPatchesFixupsAndRegistersTheDevice) {
  static std::byte data[64];
  static std::byte code[32];
  std::uint8_t header[26] = {0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0xC8, 0x00, 0x00, 0x08,
                             0x00, 'T',  'E',  'S',  'T',  ' ',  ' ',  ' ',  ' '};
  data[40] = std::byte{0x77};  // stale: the loader zeroes what the module does not bring
  std::uint16_t dataSel = 0, hugeInc = 0;
  platform::DriverImage image;
  image.data = data;
  image.dataInit = std::as_bytes(std::span(header));
  image.code = code;
  image.codeEntries = {{0, Nothing}, {8, Nothing}};
  image.fixups = {{platform::FixupKind::DataSelector, &dataSel}, {platform::FixupKind::HugeIncrement, &hugeInc}};

  Machine m;
  const auto d = platform::LoadDriver(m, image);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->name, "TEST    ");
  EXPECT_EQ(dataSel, d->dataSelector);
  EXPECT_EQ(hugeInc, 8);
  EXPECT_EQ(data[40], std::byte{0});
  const auto attached = m.AttachDD("TEST    ");
  ASSERT_TRUE(attached.has_value());
  EXPECT_EQ(attached->entry, (platform::FarPtr{8, d->codeSelector}));
  EXPECT_EQ(attached->dataSelector, d->dataSelector);
  EXPECT_FALSE(m.AttachDD("OTHER   ").has_value());
}

}  // namespace
