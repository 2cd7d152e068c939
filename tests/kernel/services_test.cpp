// The kernel interface: the call routine and its wrappers against the stand-in.
#include "kernel/services.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>

#include "common/deadline.h"
#include "common/driver_machine.h"
#include "kernel/call.h"
#include "kernel/entry.h"
#include "kernel/install.h"
#include "kernel/interrupts.h"
#include "kernel/kernel_data.h"
#include "kernel/resident_code.h"
#include "platform/cpu.h"
#include "support/data_segment.h"
#include "support/far_memory.h"

namespace {

using platform::FarPtr;
using testing_support::DriverMachine;

class KernelServices : public ::testing::Test {
 protected:
  DriverMachine dm;  // INIT has installed the entry point
  platform::Machine& m = dm.machine;
  platform::Machine::KernelSection inKernel;
};

TEST_F(KernelServices, TheSlotHoldsTheEntryOffsetFirstAndTheMappingIsGone) {
  const FarPtr entry = m.DevHlpEntry();
  std::uint8_t slot[4];
  support::CopyFromFar(slot, kernel::DevHlpSlot(), 4);
  EXPECT_EQ(slot[0] | slot[1] << 8, entry.offset);
  EXPECT_EQ(slot[2] | slot[3] << 8, entry.selector);
  EXPECT_EQ(kernel::Data().devHlpEntry, entry);
  EXPECT_EQ(m.KernelProcess().Ldt().InUse(), 0) << "the writable mapping of the slot was released";
}

TEST_F(KernelServices, LaterCallsGoThroughTheResidentSlotNotTheDataCopy) {
  kernel::Data().devHlpEntry = FarPtr{};  // the initialization copy would now fail
  EXPECT_NE(kernel::Lock(support::DataSelector()), 0u);
}

TEST_F(KernelServices, TheCallRoutineGivesBackTheInterruptFlagItFound) {
  kernel::DisableInterrupts();
  kernel::ProcRun(0x1234);
  EXPECT_FALSE(platform::InterruptsEnabled());
  kernel::EnableInterrupts();
  kernel::ProcRun(0x1234);
  EXPECT_TRUE(platform::InterruptsEnabled());
}

TEST_F(KernelServices, VirtToPhysAndPhysToUVirtMapTheSameBytes) {
  const FarPtr own = support::OwnData(0x0100);
  const std::uint32_t physical = kernel::VirtToPhys(own);
  EXPECT_EQ(physical, m.Lookup(support::DataSelector(), nullptr)->physical + 0x0100);
  const FarPtr mapped = kernel::PhysToUVirt(physical, 16);
  ASSERT_FALSE(mapped.IsNull());
  EXPECT_EQ(platform::SelectorTable(mapped.selector), platform::Table::Ldt);
  support::StoreFarWord(mapped, 0xBEEF);
  EXPECT_EQ(support::FarWord(own), 0xBEEF);
  EXPECT_EQ(kernel::ReleaseUVirt(mapped.selector), 0);
  EXPECT_EQ(support::ReachableLength(mapped), 0u);
}

TEST_F(KernelServices, FailuresComeBackAsThePlainFailureValues) {
  EXPECT_EQ(kernel::VirtToPhys(FarPtr{0, 0x7FF8}), 0u);
  EXPECT_TRUE(kernel::PhysToUVirt(0x10, 16).IsNull()) << "no memory at that physical address";
  EXPECT_EQ(kernel::ReleaseUVirt(support::DataSelector()), 0xFFFF) << "only a PhysToUVirt selector is released";
  EXPECT_EQ(kernel::Lock(0x7FF8), 0u);
}

TEST_F(KernelServices, GetDOSVarPointsAtTheGlobalInformationSelector) {
  const FarPtr variable = kernel::GetDOSVar(1);
  EXPECT_EQ(support::FarWord(variable), m.GlobalInfoSelector());
  EXPECT_EQ(kernel::FetchGlobalInfo(), (FarPtr{0, m.GlobalInfoSelector()}));
}

// Where the driver's INIT request runs, for the services the kernel serves only there.
class AtInitialization {
 public:
  AtInitialization() : was_(platform::ThisCpu().servingInit) { platform::ThisCpu().servingInit = true; }
  ~AtInitialization() { platform::ThisCpu().servingInit = was_; }
  AtInitialization(const AtInitialization&) = delete;
  AtInitialization& operator=(const AtInitialization&) = delete;

 private:
  bool was_;
};

TEST_F(KernelServices, AllocGDTSelectorFillsTheArrayAtInitialization) {
  platform::CallerMemory mem(m, {.size = 16});
  const FarPtr array = mem.Reserve(4);
  const std::uint16_t before = m.GdtInUse();
  const AtInitialization init;
  EXPECT_EQ(kernel::AllocGDTSelector(2, array), 0);
  EXPECT_EQ(m.GdtInUse(), before + 2);
  EXPECT_NE(support::FarWord(array), 0);
  EXPECT_NE(support::FarWord(support::Advance(array, 2)), 0);
}

// The flag each service returns with, seen at the device helper entry itself, below the
// call routine: the caller's, but for ProcBlock, which returns with interrupts enabled.
struct FlagCase {
  const char* name;
  kernel::RegisterBlock (*registers)();
};
void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }

class ServiceFlags : public KernelServices, public ::testing::WithParamInterface<FlagCase> {};

// PhysToUVirt of the first 16 bytes of the driver's own data segment; DH the kind of
// mapping, DL the function code.
kernel::RegisterBlock PhysToUVirtOfOwnData(std::uint16_t dx) {
  const std::uint32_t physical = kernel::VirtToPhys(support::OwnData(0));
  return {.ax = static_cast<std::uint16_t>(physical >> 16),
          .bx = static_cast<std::uint16_t>(physical & 0xFFFF),
          .cx = 16,
          .dx = dx};
}

platform::Registers Raw(const kernel::RegisterBlock& b) { return kernel::EntryRegisters(b, support::DataSelector()); }

TEST_P(ServiceFlags, ReturnWithTheCallersFlag) {
  for (const bool enabled : {false, true}) {
    platform::SetInterruptFlag(enabled);
    platform::Registers r = Raw(GetParam().registers());
    platform::FarCall(m.DevHlpEntry(), r);
    EXPECT_EQ(platform::InterruptsEnabled(), enabled) << (enabled ? "called enabled" : "called disabled");
    EXPECT_FALSE(r.flags & kernel::kCarry);
  }
}

INSTANTIATE_TEST_SUITE_P(
    , ServiceFlags,
    ::testing::Values(
        FlagCase{"ProcRun", [] { return kernel::RegisterBlock{.bx = 42, .dx = 0x05}; }},
        FlagCase{"Lock", [] { return kernel::RegisterBlock{.ax = support::DataSelector(), .bx = 0x0100, .dx = 0x13}; }},
        FlagCase{"VirtToPhys",
                 [] { return kernel::RegisterBlock{.dx = 0x16, .ds = support::DataSelector(), .dsGiven = 1}; }},
        FlagCase{"GetDOSVar", [] { return kernel::RegisterBlock{.ax = 1, .dx = 0x24}; }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Each service can be interrupted on entry, before its work: of the windows of one call,
// taken in turn, one finds the thread inside the service (the far call's return address
// pushed) with nothing logged yet.
class ServiceWindows : public KernelServices, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(ServiceWindows, OneIsOpenOnEntryBeforeTheServiceWorks) {
  bool onEntry = false;
  for (unsigned window = 1;; ++window) {
    platform::Registers r = Raw(GetParam().registers());
    const std::uint64_t calls = m.ServiceCalls();
    const std::uint16_t sp = platform::ThisCpu().sp;
    bool inside = false;
    platform::ArmInterrupt(window, [&] { inside = platform::ThisCpu().sp == sp - 4 && m.ServiceCalls() == calls; });
    platform::FarCall(m.DevHlpEntry(), r);
    const bool taken = !platform::InterruptArmed();
    platform::DisarmInterrupt();
    if (!taken) break;
    onEntry = onEntry || inside;
  }
  EXPECT_TRUE(onEntry);
}

INSTANTIATE_TEST_SUITE_P(
    , ServiceWindows,
    ::testing::Values(FlagCase{"ProcRun", [] { return kernel::RegisterBlock{.bx = 42, .dx = 0x05}; }},
                      FlagCase{"GetDOSVar", [] { return kernel::RegisterBlock{.ax = 1, .dx = 0x24}; }},
                      FlagCase{"PhysToUVirt", [] { return PhysToUVirtOfOwnData(0x0117); }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A push on the thread's stack is an instruction of its own, which an interrupt may
// come before.
TEST_F(KernelServices, AStackArgumentsPushCanBeInterrupted) {
  bool taken = false;
  platform::ArmInterrupt(1, [&] { taken = true; });
  {
    const kernel::StackArgument argument(FarPtr{0x1234, 0x5678});
    EXPECT_TRUE(taken);
  }
  platform::DisarmInterrupt();
}

// ProcBlock is entered with interrupts disabled and returns with them enabled; the
// driver's call routine puts back the flag its caller had. A signal already pending
// ends the interruptible sleep at once.
TEST_F(KernelServices, ProcBlockReturnsWithInterruptsEnabledAndTheCallRoutineDisablesThemAgain) {
  const platform::ThreadId self = dm.thread.Id();
  platform::DisableInterrupts();
  m.Signal(self);
  platform::Registers r = Raw({.ax = 0, .bx = 42, .cx = 0xFFFF, .dx = 0x04, .di = 0xFFFF});
  platform::FarCall(m.DevHlpEntry(), r);
  EXPECT_TRUE(r.flags & kernel::kCarry) << "interrupted";
  EXPECT_TRUE(platform::InterruptsEnabled());

  platform::DisableInterrupts();
  m.Signal(self);
  EXPECT_EQ(kernel::ProcBlock(42), 1);
  EXPECT_FALSE(platform::InterruptsEnabled());
  platform::EnableInterrupts();
}

// Options of modelled services that the stand-in does not model: each is refused with
// carry and "not supported", logged as such, and does nothing, rather than succeeding.
struct UnmodelledOption {
  const char* what;
  kernel::RegisterBlock (*registers)();
};
void PrintTo(const UnmodelledOption& c, std::ostream* os) { *os << c.what; }

kernel::RegisterBlock LockOf(std::uint16_t bx) { return {.ax = support::DataSelector(), .bx = bx, .dx = 0x13}; }

class UnmodelledOptions : public KernelServices, public ::testing::WithParamInterface<UnmodelledOption> {};

TEST_P(UnmodelledOptions, AreRefusedWithCarryAndLoggedUnsupported) {
  const kernel::RegisterBlock in = GetParam().registers();
  const std::size_t locks = m.Locks();
  const std::uint16_t ldt = m.KernelProcess().Ldt().InUse();
  kernel::RegisterBlock out;
  kernel::DisableInterrupts();  // as ProcBlock must be entered; every other service takes either
  kernel::CallKernel(in, out);
  kernel::EnableInterrupts();
  EXPECT_TRUE(out.flags & kernel::kCarry);
  EXPECT_EQ(out.ax, 1) << "not supported";
  const platform::ServiceCall call = m.ServiceLog().back();
  EXPECT_EQ(call.function, in.dx & 0xFF);
  EXPECT_EQ(call.in.bx, in.bx);
  EXPECT_FALSE(call.supported);
  EXPECT_TRUE(call.failed);
  EXPECT_EQ(m.Locks(), locks) << "no lock taken";
  EXPECT_EQ(m.KernelProcess().Ldt().InUse(), ldt) << "no selector made";
}

INSTANTIATE_TEST_SUITE_P(
    , UnmodelledOptions,
    ::testing::Values(
        UnmodelledOption{"ShortTermLock", [] { return LockOf(0x0000); }},
        UnmodelledOption{"LockThatMustNotWait", [] { return LockOf(0x0101); }},
        UnmodelledOption{"ShortTermLockThatMustNotWait", [] { return LockOf(0x0001); }},
        UnmodelledOption{"LockOfAnotherType", [] { return LockOf(0x0200); }},
        UnmodelledOption{"ProcBlockWithATimeLimit",
                         [] { return kernel::RegisterBlock{.ax = 0, .bx = 42, .cx = 1000, .dx = 0x04, .di = 0}; }},
        UnmodelledOption{
            "ProcBlockOfAnotherKind",
            [] { return kernel::RegisterBlock{.ax = 0, .bx = 42, .cx = 0xFFFF, .dx = 0x0204, .di = 0xFFFF}; }},
        UnmodelledOption{"PhysToUVirtOfAnotherKind", [] { return PhysToUVirtOfOwnData(0x0317); }},
        UnmodelledOption{"GetDOSVarOfAnotherVariable", [] { return kernel::RegisterBlock{.ax = 2, .dx = 0x24}; }}),
    [](const auto& testCase) { return std::string(testCase.param.what); });

TEST(KernelBlocking, ProcBlockAnswersOneWhenInterruptedAndZeroWhenRun) {
  DriverMachine dm;
  platform::Machine& m = dm.machine;
  std::atomic<platform::ThreadId> id{0};
  std::atomic<int> first{-1}, second{-1};
  std::thread sleeper([&] {
    platform::Machine::Binding t(m, m.KernelProcess());
    id = t.Id();
    platform::Machine::KernelSection inKernel;
    kernel::DisableInterrupts();
    first = kernel::ProcBlock(42);
    EXPECT_FALSE(platform::InterruptsEnabled()) << "back with the flag it had";
    second = kernel::ProcBlock(42);
    kernel::EnableInterrupts();
  });
  while (id == 0) std::this_thread::yield();
  m.WaitUntilBlocked(id);
  m.Signal(id);
  m.WaitUntilBlocked(id);
  {
    platform::Machine::KernelSection inKernel;
    EXPECT_EQ(kernel::ProcRun(42), 1);
  }
  sleeper.join();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
}

}  // namespace

// A service called where the kernel does not allow it stops the machine, as the
// kernel would stop the system; none of these may pass as a quiet success.
struct OutOfContext {
  const char* name;
  void (*call)();
  const char* says;
};

void PrintTo(const OutOfContext& c, std::ostream* os) { *os << c.name; }

void AtInterruptTime(void (*call)()) {
  platform::ArmInterrupt(1, call);
  platform::InterruptWindow();
}

class ServiceContexts : public ::testing::TestWithParam<OutOfContext> {};

TEST_P(ServiceContexts, StopTheMachine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const OutOfContext& c = GetParam();
  QORDD_EXPECT_DEATH(
      {
        DriverMachine dm;
        platform::Machine::KernelSection inKernel;
        c.call();
      },
      c.says);
}

INSTANTIATE_TEST_SUITE_P(
    Kernel, ServiceContexts,
    ::testing::Values(
        OutOfContext{"ProcBlockAtInterruptTime", [] { AtInterruptTime([] { kernel::ProcBlock(0x1234); }); },
                     "ProcBlock called at interrupt time"},
        OutOfContext{"ProcBlockWithInterruptsEnabled", [] { kernel::ProcBlock(0x1234); },
                     "ProcBlock entered with interrupts enabled"},
        OutOfContext{"VirtToPhysAtInterruptTime",
                     [] { AtInterruptTime([] { kernel::VirtToPhys(support::OwnData(0)); }); },
                     "VirtToPhys called at interrupt time"},
        OutOfContext{"PhysToUVirtAtInterruptTime",
                     [] {
                       static std::uint32_t physical = kernel::VirtToPhys(support::OwnData(0));
                       AtInterruptTime([] { kernel::PhysToUVirt(physical, 16); });
                     },
                     "PhysToUVirt called at interrupt time"},
        OutOfContext{"LockAtInterruptTime", [] { AtInterruptTime([] { kernel::Lock(support::DataSelector()); }); },
                     "Lock called at interrupt time"},
        OutOfContext{"AllocGDTSelectorAtTaskTime", [] { kernel::AllocGDTSelector(2, support::OwnData(0x0100)); },
                     "AllocGDTSelector called at task time"},
        OutOfContext{"AnUnservedFunctionAtTaskTime",
                     [] {
                       kernel::RegisterBlock in{.dx = 0x0077}, out;
                       kernel::CallKernel(in, out);
                     },
                     "device helper function 77h called at task time: no such service is served"}),
    [](const ::testing::TestParamInfo<OutOfContext>& param) { return std::string(param.param.name); });

// A function code the stand-in does not serve stops the machine wherever it comes
// from, a process's own code as well as the kernel.
TEST(UnservedFunctionDeathTest, StopsTheMachineFromAProcesssOwnCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QORDD_EXPECT_DEATH(
      {
        DriverMachine dm;
        platform::Registers r;
        r.dx = 0x0077;
        platform::FarCall(dm.machine.DevHlpEntry(), r);
      },
      "device helper function 77h called in a process's own code: no such service is served");
}

// What interrupt time does allow: waking a thread and reading the clock's segment.
TEST_F(KernelServices, ProcRunAndGetDOSVarServeAtInterruptTime) {
  bool served = false;
  platform::ArmInterrupt(1, [&] {
    kernel::ProcRun(0x1234);
    served = !kernel::GetDOSVar(1).IsNull();
  });
  platform::InterruptWindow();
  EXPECT_TRUE(served);
}
