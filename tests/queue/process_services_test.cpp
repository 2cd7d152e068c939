// The stand-in's process services: queue, semaphore and segment calls with their
// OS/2 return codes, across processes.
#include "platform/process_services.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "parties.h"
#include "platform/cpu.h"

namespace {

using namespace platform::dos;
using host::BoundThread;
using platform::FarPtr;
using queue_testing::Parties;
using queue_testing::Party;

FarPtr Plus(FarPtr p, std::uint16_t n) { return FarPtr{static_cast<std::uint16_t>(p.offset + n), p.selector}; }

// One party's view of a queue: its handle and the places its calls write to.
struct QueueUser {
  Parties& parties;
  Party& party;
  FarPtr handle = party.memory.Reserve(2), owner = party.memory.Reserve(2);
  FarPtr result = party.memory.Reserve(4), length = party.memory.Reserve(2), address = party.memory.Reserve(4);
  FarPtr code = party.memory.Reserve(2), priority = party.memory.Reserve(2);

  std::uint16_t Handle() { return parties.Word(party, handle); }
  std::uint16_t Request() { return parties.Word(party, Plus(result, 2)); }
  std::uint16_t Writer() { return parties.Word(party, result); }
  std::uint16_t Code() { return parties.Word(party, code); }

  std::uint16_t Create(std::string_view name, std::uint16_t ordering = platform::kQueueFifo) {
    const FarPtr text = party.memory.PutText(name);
    return party.thread.Run([&] { return platform::DosCreateQueue(handle, ordering, text); });
  }
  std::uint16_t Open(std::string_view name) {
    const FarPtr text = party.memory.PutText(name);
    return party.thread.Run([&] { return platform::DosOpenQueue(owner, handle, text); });
  }
  std::uint16_t Write(std::uint16_t request, std::uint8_t prio = 0, std::uint32_t addr = 0) {
    return party.thread.Run([&] { return platform::DosWriteQueue(Handle(), request, 0, addr, prio); });
  }
  std::uint16_t Read(std::uint16_t elementCode = 0, std::uint8_t noWait = platform::kQueueNoWait) {
    return party.thread.Run(
        [&] { return platform::DosReadQueue(Handle(), result, length, address, elementCode, noWait, priority, 0); });
  }
  std::uint16_t Peek(std::uint16_t elementCode = 0) {
    std::memcpy(parties.At(party, code), &elementCode, 2);
    return party.thread.Run([&] {
      return platform::DosPeekQueue(Handle(), result, length, address, code, platform::kQueueNoWait, priority, 0);
    });
  }
  std::uint16_t Close() {
    return party.thread.Run([&] { return platform::DosCloseQueue(Handle()); });
  }
};

class Services : public ::testing::Test {
 protected:
  Parties parties{2};
  Party& a = parties[0];
  Party& b = parties[1];
  platform::KernelObjects& objects = parties.objects;
  QueueUser qa{parties, a}, qb{parties, b};

  std::uint16_t CreateSem(Party& p, std::string_view name, FarPtr handle) {
    const FarPtr text = p.memory.PutText(name);
    return p.thread.Run([&] { return platform::DosCreateSem(1, handle, text); });
  }
  std::uint16_t OpenSem(Party& p, std::string_view name, FarPtr handle) {
    const FarPtr text = p.memory.PutText(name);
    return p.thread.Run([&] { return platform::DosOpenSem(handle, text); });
  }
  std::uint16_t AllocSeg(Party& p, std::uint16_t size, std::uint16_t flags, std::uint16_t& selector) {
    const FarPtr out = p.memory.Reserve(2);
    const auto rc = p.thread.Run([&] { return platform::DosAllocSeg(size, out, flags); });
    selector = parties.Word(p, out);
    return rc;
  }
  std::uint16_t GiveSeg(Party& p, std::uint16_t selector, std::uint16_t pid, std::uint16_t& given) {
    const FarPtr out = p.memory.Reserve(2);
    const auto rc = p.thread.Run([&] { return platform::DosGiveSeg(selector, pid, out); });
    given = parties.Word(p, out);
    return rc;
  }
  std::uint16_t FreeSeg(Party& p, std::uint16_t selector) {
    return p.thread.Run([&] { return platform::DosFreeSeg(selector); });
  }
};

struct NameCase {
  const char* what;
  bool semaphore;
  std::string name;
  std::uint16_t rc;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }

class Names : public Services, public ::testing::WithParamInterface<NameCase> {};

TEST_P(Names, AreCheckedForTheirPrefixAndLength) {
  const NameCase& c = GetParam();
  const FarPtr handle = a.memory.Reserve(4);
  EXPECT_EQ(c.semaphore ? CreateSem(a, c.name, handle) : qa.Create(c.name), c.rc);
}

INSTANTIATE_TEST_SUITE_P(
    , Names,
    ::testing::Values(NameCase{"Queue", false, "\\QUEUES\\A", kNoError},
                      NameCase{"QueueInLowerCase", false, "\\queues\\a", kNoError},
                      NameCase{"QueueOfTheLongestLength", false, "\\QUEUES\\" + std::string(251, 'N'), kNoError},
                      NameCase{"QueueTooLong", false, "\\QUEUES\\" + std::string(252, 'N'), kErrorQueInvalidName},
                      NameCase{"QueueWithoutItsPrefix", false, "\\QUEUE\\A", kErrorQueInvalidName},
                      NameCase{"QueuePrefixAlone", false, "\\QUEUES\\", kErrorQueInvalidName},
                      NameCase{"Semaphore", true, "\\SEM\\A", kNoError},
                      NameCase{"SemaphoreTooLong", true, "\\SEM\\" + std::string(255, 'N'), kErrorInvalidName},
                      NameCase{"SemaphoreWithoutItsPrefix", true, "\\SEMA", kErrorInvalidName},
                      NameCase{"SemaphorePrefixAlone", true, "\\SEM\\", kErrorInvalidName}),
    [](const auto& testCase) { return std::string(testCase.param.what); });

TEST_F(Services, NamesAreOneNamespaceForTheWholeMachine) {
  ASSERT_EQ(qa.Create("\\QUEUES\\N"), kNoError);
  EXPECT_EQ(qb.Create("\\queues\\n"), kErrorQueDuplicate);
  EXPECT_EQ(qb.Open("\\Queues\\N"), kNoError);
  EXPECT_EQ(parties.Word(b, qb.owner), a.proc.Pid());
  EXPECT_EQ(qb.Open("\\QUEUES\\OTHER"), kErrorQueNameNotExist);

  const FarPtr sa = a.memory.Reserve(4), sb = b.memory.Reserve(4);
  ASSERT_EQ(CreateSem(a, "\\SEM\\N", sa), kNoError);
  EXPECT_EQ(CreateSem(b, "\\sem\\n", sb), kErrorAlreadyExists);
  EXPECT_EQ(OpenSem(b, "\\SEM\\N", sb), kNoError);
  EXPECT_EQ(OpenSem(b, "\\SEM\\OTHER", sb), kErrorSemNotFound);
}

TEST_F(Services, OnlyTheOwnerReadsOrPeeks) {
  ASSERT_EQ(qa.Create("\\QUEUES\\OWN"), kNoError);
  ASSERT_EQ(qb.Open("\\QUEUES\\OWN"), kNoError);
  ASSERT_EQ(qb.Write(5, 0, 0xABCD0123), kNoError);
  EXPECT_EQ(qb.Read(), kErrorQueProcNotOwned);
  EXPECT_EQ(qb.Peek(), kErrorQueProcNotOwned);
  EXPECT_EQ(qa.Read(), kNoError);
  EXPECT_EQ(qa.Writer(), b.proc.Pid());
  EXPECT_EQ(qa.Request(), 5);
  EXPECT_EQ(parties.Long(a, qa.address), 0xABCD0123u);
  EXPECT_EQ(qa.Read(), kErrorQueEmpty);
}

TEST_F(Services, TheCreatorsCloseRemovesTheQueueForEveryone) {
  ASSERT_EQ(qa.Create("\\QUEUES\\C"), kNoError);
  ASSERT_EQ(qb.Open("\\QUEUES\\C"), kNoError);
  ASSERT_EQ(qb.Write(1), kNoError);
  EXPECT_EQ(qa.Close(), kNoError);
  EXPECT_FALSE(objects.QueueExists("\\QUEUES\\C"));
  EXPECT_EQ(qb.Write(1), kErrorQueInvalidHandle);
  EXPECT_EQ(qb.Close(), kNoError) << "the stale handle is still the opener's to close";
  EXPECT_EQ(qb.Close(), kErrorQueInvalidHandle);
  EXPECT_EQ(qb.Create("\\QUEUES\\C"), kNoError);
}

TEST_F(Services, AReaderSleepsOutsideTheKernelAndWakesWhenItsQueueGoes) {
  ASSERT_EQ(qa.Create("\\QUEUES\\S"), kNoError);
  BoundThread second(parties.machine, a.proc);  // another thread of the owner
  const std::uint16_t handle = qa.Handle();
  std::uint16_t rc = 0xFFFF;
  a.thread.Start([&] {
    rc = platform::DosReadQueue(handle, qa.result, qa.length, qa.address, 0, platform::kQueueWait, qa.priority, 0);
  });
  objects.WaitUntilWaiting(a.thread.Id());
  {
    // The sleeper holds no kernel lock: a driver's thread gets in.
    platform::Machine::Binding driverThread(parties.machine, parties.machine.KernelProcess());
    platform::Machine::KernelSection inKernel;
  }
  EXPECT_TRUE(objects.IsWaiting(a.thread.Id()));
  EXPECT_EQ(second.Run([&] { return platform::DosCloseQueue(handle); }), kNoError);
  a.thread.Finish();
  EXPECT_EQ(rc, kErrorQueInvalidHandle);
  EXPECT_FALSE(objects.IsWaiting(a.thread.Id()));
}

struct OrderingCase {
  const char* what;
  std::uint16_t ordering;
  std::vector<std::uint8_t> priorities;  // of requests 1, 2, ...
  std::vector<std::uint16_t> readOrder;
};
void PrintTo(const OrderingCase& c, std::ostream* os) { *os << c.what; }

class Orderings : public Services, public ::testing::WithParamInterface<OrderingCase> {};

TEST_P(Orderings, DecideWhichElementIsReadFirst) {
  const OrderingCase& c = GetParam();
  ASSERT_EQ(qa.Create("\\QUEUES\\O", c.ordering), kNoError);
  ASSERT_EQ(qb.Open("\\QUEUES\\O"), kNoError);
  for (std::size_t i = 0; i < c.priorities.size(); ++i)
    ASSERT_EQ(qb.Write(static_cast<std::uint16_t>(i + 1), c.priorities[i]), kNoError);
  std::vector<std::uint16_t> read;
  while (qa.Read() == kNoError) read.push_back(qa.Request());
  EXPECT_EQ(read, c.readOrder);
}

INSTANTIATE_TEST_SUITE_P(
    , Orderings,
    ::testing::Values(OrderingCase{"FirstInFirstOut", platform::kQueueFifo, {0, 9, 5}, {1, 2, 3}},
                      OrderingCase{"LastInFirstOut", platform::kQueueLifo, {0, 9, 5}, {3, 2, 1}},
                      // Above 15 counts as 15; equal priorities keep their order.
                      OrderingCase{"ByPriority", platform::kQueuePriority, {0, 9, 5, 9, 20}, {5, 2, 4, 3, 1}}),
    [](const auto& testCase) { return std::string(testCase.param.what); });

TEST_F(Services, AnOrderingItDoesNotKnowIsRefused) { EXPECT_EQ(qa.Create("\\QUEUES\\O", 3), kErrorQueInvalidPriority); }

TEST_F(Services, ElementCodesFromAPeekNameElementsToReadOrPeekPast) {
  ASSERT_EQ(qa.Create("\\QUEUES\\E"), kNoError);
  for (std::uint16_t r : {1, 2, 3}) ASSERT_EQ(qa.Write(r), kNoError);
  ASSERT_EQ(qa.Peek(0), kNoError);
  EXPECT_EQ(qa.Request(), 1);
  const std::uint16_t first = qa.Code();
  ASSERT_EQ(qa.Peek(first), kNoError);
  EXPECT_EQ(qa.Request(), 2);
  const std::uint16_t second = qa.Code();
  EXPECT_NE(first, 0);
  EXPECT_NE(second, first);

  ASSERT_EQ(qa.Read(second), kNoError);
  EXPECT_EQ(qa.Request(), 2);
  EXPECT_EQ(qa.Read(second), kErrorQueElementNotExist);
  ASSERT_EQ(qa.Peek(first), kNoError);
  EXPECT_EQ(qa.Request(), 3) << "the element after the first is now the third";
  EXPECT_EQ(qa.Peek(qa.Code()), kErrorQueEmpty) << "nothing after the last";
  ASSERT_EQ(qa.Read(), kNoError);
  EXPECT_EQ(qa.Request(), 1);
}

TEST_F(Services, ANoWaitReadMayNameOnlyASemaphoreTheCallerHasOpen) {
  ASSERT_EQ(qa.Create("\\QUEUES\\W"), kNoError);
  const FarPtr sb = b.memory.Reserve(4);
  ASSERT_EQ(CreateSem(b, "\\SEM\\W", sb), kNoError);
  const std::uint32_t theirs = parties.Long(b, sb);
  EXPECT_EQ(a.thread.Run([&] {
    return platform::DosReadQueue(qa.Handle(), qa.result, qa.length, qa.address, 0, platform::kQueueNoWait, qa.priority,
                                  theirs);
  }),
            kErrorInvalidHandle);
  EXPECT_EQ(a.thread.Run([&] {
    return platform::DosReadQueue(qa.Handle(), qa.result, qa.length, qa.address, 0, 2, qa.priority, 0);
  }),
            kErrorInvalidParameter)
      << "a no-wait flag that is neither 0 nor 1";
}

TEST_F(Services, AGivenSegmentIsTheSameMemoryAndLastsUntilItsLastHolderFreesIt) {
  std::uint16_t mine = 0, given = 0, again = 0;
  ASSERT_EQ(AllocSeg(a, 16, platform::kSegGiveable, mine), kNoError);
  std::memcpy(parties.At(a, {0, mine}), "shared", 7);
  ASSERT_EQ(GiveSeg(a, mine, b.proc.Pid(), given), kNoError);
  EXPECT_NE(given & 4, 0) << "a selector in the recipient's LDT";
  EXPECT_EQ(GiveSeg(a, mine, b.proc.Pid(), again), kNoError);
  EXPECT_EQ(again, given) << "a holder keeps the selector it has";
  EXPECT_EQ(objects.SegmentsHeld(b.proc), 1u);

  const std::size_t blocks = parties.machine.Physical().Blocks();
  EXPECT_EQ(FreeSeg(a, mine), kNoError);
  EXPECT_EQ(parties.machine.Physical().Blocks(), blocks) << "still held by the recipient";
  EXPECT_STREQ(reinterpret_cast<const char*>(parties.At(b, {0, given})), "shared");
  EXPECT_EQ(b.thread.Run([&] {
    return std::to_integer<char>(*platform::Access({0, given}, 1, platform::AccessKind::Read));
  }),
            's')
      << "the recipient's thread reaches it through its own LDT";
  EXPECT_EQ(FreeSeg(b, given), kNoError);
  EXPECT_EQ(parties.machine.Physical().Blocks(), blocks - 1);
  EXPECT_EQ(objects.SegmentsHeld(a.proc) + objects.SegmentsHeld(b.proc), 0u);
}

TEST_F(Services, ASizeOfZeroAllocates65536Bytes) {
  std::uint16_t sel = 0;
  ASSERT_EQ(AllocSeg(a, 0, 0, sel), kNoError);
  EXPECT_EQ(parties.machine.Lookup(sel, &a.proc)->Size(), 65536u);
}

TEST_F(Services, SegmentCallsRefuseWhatTheyMayNotDo) {
  std::uint16_t plain = 0, giveable = 0, out = 0, sel = 0;
  ASSERT_EQ(AllocSeg(a, 16, 0, plain), kNoError);
  ASSERT_EQ(AllocSeg(a, 16, platform::kSegGiveable, giveable), kNoError);
  EXPECT_EQ(GiveSeg(a, plain, b.proc.Pid(), out), kErrorAccessDenied) << "not giveable";
  EXPECT_EQ(GiveSeg(a, giveable, 999, out), kErrorInvalidProcId);
  EXPECT_EQ(GiveSeg(a, giveable, 0, out), kErrorInvalidProcId) << "the kernel is no process";
  EXPECT_EQ(FreeSeg(b, giveable), kErrorAccessDenied) << "not the caller's";
  EXPECT_EQ(FreeSeg(a, a.memory.Selector()), kErrorAccessDenied) << "not handed out by the services";
  EXPECT_NE(parties.machine.Lookup(a.memory.Selector(), &a.proc), nullptr);
  EXPECT_EQ(AllocSeg(a, 16, platform::kSegDiscardable, sel), kErrorInvalidFunction) << "not modelled";
  EXPECT_EQ(AllocSeg(a, 16, 0x0008, sel), kErrorInvalidParameter);
  EXPECT_EQ(objects.SegmentsHeld(a.proc), 2u);
}

TEST_F(Services, ASemaphoreLastsUntilItsLastHandleIsClosed) {
  const FarPtr sa = a.memory.Reserve(4), sb = b.memory.Reserve(4);
  ASSERT_EQ(CreateSem(a, "\\SEM\\L", sa), kNoError);
  ASSERT_EQ(OpenSem(b, "\\SEM\\L", sb), kNoError);
  const std::uint32_t ha = parties.Long(a, sa), hb = parties.Long(b, sb);
  EXPECT_EQ(a.thread.Run([&] { return platform::DosCloseSem(hb); }), kErrorInvalidHandle) << "not the caller's";
  EXPECT_EQ(a.thread.Run([&] { return platform::DosCloseSem(ha); }), kNoError);
  EXPECT_TRUE(objects.SemaphoreExists("\\SEM\\L"));
  EXPECT_EQ(b.thread.Run([&] { return platform::DosCloseSem(hb); }), kNoError);
  EXPECT_FALSE(objects.SemaphoreExists("\\SEM\\L"));
}

TEST_F(Services, GetPidTellsTheCallersProcessAndThread) {
  const FarPtr info = b.memory.Reserve(6);
  ASSERT_EQ(b.thread.Run([&] { return platform::DosGetPID(info); }), kNoError);
  EXPECT_EQ(parties.Word(b, info), b.proc.Pid());
  EXPECT_EQ(parties.Word(b, Plus(info, 2)), b.thread.Id());
}

TEST_F(Services, AThreadOfTheKernelProcessIsAnsweredNotSupportedAndEveryCallIsLogged) {
  objects.ClearCallLog();
  ASSERT_EQ(qa.Create("\\QUEUES\\K"), kNoError);
  {
    platform::Machine::Binding driverThread(parties.machine, parties.machine.KernelProcess());
    EXPECT_EQ(platform::DosCloseQueue(qa.Handle()), kErrorInvalidFunction);
  }
  EXPECT_EQ(objects.CallLog(),
            (std::vector<platform::DosCallRecord>{{platform::DosCall::CreateQueue, a.proc.Pid(), kNoError},
                                                  {platform::DosCall::CloseQueue, 0, kErrorInvalidFunction}}));
  EXPECT_TRUE(objects.QueueExists("\\QUEUES\\K"));
}

// A process service is for a process's own code, which runs with interrupts enabled.
// Called at interrupt time (an interrupt taken while the process runs), from inside the
// kernel or with interrupts disabled, it stops the machine with one line naming the
// service and what was wrong.
struct WrongContext {
  const char* what;
  void (*call)(FarPtr info);
  const char* line;
};
void PrintTo(const WrongContext& c, std::ostream* os) { *os << c.what; }

class ProcessServiceContextDeathTest : public ::testing::TestWithParam<WrongContext> {};

TEST_P(ProcessServiceContextDeathTest, StopsTheMachine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const WrongContext& c = GetParam();
  EXPECT_DEATH(
      {
        platform::Machine m;
        platform::Process& p = m.CreateProcess();
        platform::CallerMemory memory(m, {.size = 64, .dpl = 3, .rpl = 3, .ldt = &p});
        platform::Machine::Binding self(m, p);
        c.call(memory.Reserve(6));
      },
      c.line);
}

INSTANTIATE_TEST_SUITE_P(, ProcessServiceContextDeathTest,
                         ::testing::Values(WrongContext{"AtInterruptTime",
                                                        [](FarPtr pidInfo) {
                                                          platform::ArmInterrupt(
                                                              1, [pidInfo] { platform::DosGetPID(pidInfo); });
                                                          platform::InterruptWindow();
                                                        },
                                                        "DosGetPID called at interrupt time"},
                                           WrongContext{"InsideTheKernel",
                                                        [](FarPtr pidInfo) {
                                                          platform::Machine::KernelSection inKernel;
                                                          platform::DosGetPID(pidInfo);
                                                        },
                                                        "DosGetPID called at task time"},
                                           WrongContext{"WithInterruptsDisabled",
                                                        [](FarPtr pidInfo) {
                                                          platform::DisableInterrupts();
                                                          platform::DosGetPID(pidInfo);
                                                        },
                                                        "DosGetPID entered with interrupts disabled"}),
                         [](const auto& testCase) { return std::string(testCase.param.what); });

}  // namespace
