// The report entry: its statuses, the HandoverState, and callers that overlap.
#include "handoff/report_entry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/driver_machine.h"
#include "handoff/handover_state.h"
#include "host/report_call.h"
#include "platform/cpu.h"
#include "record/record_buffer.h"
#include "support/data_segment.h"
#include "support/shared_word.h"

namespace {

using host::CallReportEntry;
using platform::FarPtr;
using testing_support::CurrentRecord;
using testing_support::DriverMachine;
using testing_support::Entry;
using testing_support::PutProbeBlock;
using testing_support::Submit;
using testing_support::TextEntry;

class ReportEntry : public ::testing::Test {
 protected:
  DriverMachine dm;
  platform::CallerMemory mem{dm.machine};
  FarPtr probe = PutProbeBlock(mem, {.probeText = mem.PutText("probe"), .productId = mem.PutText("PX")});

  // The number defaults to 1 for tests that only look at the status.
  testing_support::Submission Call(std::uint16_t function, std::uint32_t number = 1) {
    return Submit(dm.idc, mem, function, number, probe);
  }
  // What the reader's next read does first: it releases the delivered record.
  void Release() {
    platform::Machine::KernelSection inKernel;
    handoff::Handover().recordReady = 0;
  }
};

TEST_F(ReportEntry, AcceptsThenRefusesWhileTheRecordWaits) {
  const auto first = Call(1, 0x12AB);
  EXPECT_EQ(first.status, QORDD_STATUS_ACCEPTED);
  EXPECT_EQ(first.word0, 0);
  EXPECT_EQ(handoff::Handover().recordReady, 1);
  // The busy word is held only while a submission runs. Left at 1, it would refuse every later
  // call.
  EXPECT_EQ(handoff::Handover().submitBusy, 0);
  // A copy, so the record can be compared after the two refusals that follow.
  const auto record = CurrentRecord();
  EXPECT_EQ(testing_support::TextOf(record, QORDD_KEY_PROBE_NUMBER), "12ab");

  EXPECT_EQ(Call(1, 7).status, QORDD_STATUS_RECORD_WAITING);
  // Function 3 is not a valid code, yet the waiting record decides the answer. The next test shows
  // the same code answered differently when the handoff is free.
  EXPECT_EQ(Call(3, 7).status, QORDD_STATUS_RECORD_WAITING) << "2 comes before the function code is looked at";
  EXPECT_EQ(CurrentRecord(), record) << "a refusal leaves the record as it was";

  Release();
  EXPECT_EQ(Call(1, 8).status, QORDD_STATUS_ACCEPTED);
}

// With the handoff free the call gets as far as the function code, so this way out has to give the
// handoff back too. The accepted call at the end proves that it does.
TEST_F(ReportEntry, AnotherFunctionCodeIsAnsweredFiveAndLeavesTheHandoffFree) {
  EXPECT_EQ(Call(3).status, QORDD_STATUS_BAD_FUNCTION);
  EXPECT_EQ(handoff::Handover().recordReady, 0);
  EXPECT_EQ(handoff::Handover().submitBusy, 0);
  EXPECT_EQ(Call(1).status, QORDD_STATUS_ACCEPTED);
}

TEST_F(ReportEntry, AStatusThatCannotBeWrittenIsTreatedAsNone) {
  platform::CallerMemory readOnly(dm.machine, {.size = 8, .type = platform::SegmentType::DataReadOnly});
  // Six bytes long, so the four-byte status at offset 3 would cover bytes 3 to 6 and run one byte
  // over the end.
  platform::CallerMemory tight(dm.machine, {.size = 6});
  // The driver's own data passes the write check (its DPL is 0), but a status there
  // would be written over the handover words or the record it reports on.
  const std::uint16_t own = dm.idc.dataSelector;
  // In order: a null pointer, a segment that cannot be written, a status running over its
  // segment's end, a selector with no usable segment, and two places in the driver's own data.
  const FarPtr statuses[] = {FarPtr{},
                             FarPtr{0, readOnly.Selector()},
                             FarPtr{3, tight.Selector()},
                             FarPtr{0, 0x7FF8},
                             FarPtr{support::layout::kHandoverState.offset, own},
                             FarPtr{static_cast<std::uint16_t>(support::layout::kRecordBuffer.offset + 2), own}};
  // Copies the driver's entire data segment, so the comparison also notices writes outside the two
  // areas the pointers name.
  const auto ownData = [&] {
    platform::Machine::KernelSection inKernel;
    const auto bytes = dm.machine.Bytes(own);
    return std::vector<std::byte>(bytes.begin(), bytes.end());
  };
  for (const FarPtr status : statuses) {
    // Function 1 would otherwise be accepted and function 3 refused. Without a usable status
    // neither may leave anything behind, so even the valid code puts down no record.
    for (std::uint16_t function : {1, 3}) {
      const auto before = std::vector<std::byte>(tight.Bytes().begin(), tight.Bytes().end());
      const auto ownBefore = ownData();
      const auto r = CallReportEntry(dm.idc, function, 1, probe, status);
      EXPECT_TRUE(r.argumentsIntact);
      EXPECT_EQ(std::vector<std::byte>(tight.Bytes().begin(), tight.Bytes().end()), before);
      // Tested as a plain truth value, so a failure prints the pointer and the function instead of
      // the contents of the whole segment.
      EXPECT_TRUE(ownData() == ownBefore)
          << std::hex << status.selector << ":" << status.offset << ", function " << function;
      EXPECT_EQ(handoff::Handover().recordReady, 0);
      EXPECT_EQ(handoff::Handover().submitBusy, 0);
    }
  }
  EXPECT_EQ(Call(1).status, QORDD_STATUS_ACCEPTED) << "a following valid call behaves as if nothing had happened";
}

// Blocks and texts that point into the driver's own data read as unreadable ones: the
// record neither copies itself nor shows the driver's state.
TEST_F(ReportEntry, BlocksInTheDriversOwnDataAreNotRead) {
  const std::uint16_t own = dm.idc.dataSelector;
  const FarPtr record{support::layout::kRecordBuffer.offset, own};
  const FarPtr handover{support::layout::kHandoverState.offset, own};
  const FarPtr block = PutProbeBlock(mem, {.alert = handover,
                                           .message = handover,
                                           .data = FarPtr{0x00FF, own},
                                           .error = record,
                                           .probeText = record,
                                           .productId = handover});
  // Unreadable parts do not make the submission fail; it is accepted and the record is built
  // without them.
  EXPECT_EQ(Submit(dm.idc, mem, 1, 1, block).status, QORDD_STATUS_ACCEPTED);
  const auto entries = CurrentRecord();
  EXPECT_EQ(TextOf(entries, QORDD_KEY_PROBE_TEXT), "") << "the probe text reads as the empty text";
  for (const auto& e : entries) {
    // These are the entries a record may hold when none of the pointers could be followed. Another
    // key from 0x0200 up would mean that one of the blocks had been read after all.
    EXPECT_TRUE(e.key == QORDD_KEY_ERROR_ENTRY || e.key < 0x0200 || e.key == QORDD_KEY_DATA_FLAG)
        << std::hex << e.key << ": no section was read";
  }
}

TEST_F(ReportEntry, BlocksThatFailEveryCheckStillAnswerZero) {
  // This memory can be read, so the pointers to it get past the access checks and the contents
  // have to be rejected. The texts below use a selector that cannot be read at all.
  const FarPtr garbage = mem.PutText("??????????????????????????????????????????");
  const FarPtr block = PutProbeBlock(mem, {.alert = garbage,
                                           .message = garbage,
                                           .data = garbage,
                                           .error = garbage,
                                           .probeText = FarPtr{0x10, 0x7FF8},
                                           .productId = FarPtr{0xFFFF, 0x7FF8}});
  EXPECT_EQ(Submit(dm.idc, mem, 1, 1, block).status, QORDD_STATUS_ACCEPTED);
  // Without this the second submission would be answered with a waiting record and never get to
  // its probe pointer.
  Release();
  // Here the probe block itself is out of reach, and the call is still accepted.
  EXPECT_EQ(Submit(dm.idc, mem, 1, 1, FarPtr{0x1234, 0x5678}).status, QORDD_STATUS_ACCEPTED);
}

TEST_F(ReportEntry, TheCallerKeepsItsArgumentsSavedRegistersAndInterruptFlag) {
  const FarPtr status = mem.Reserve(4);
  platform::Registers regs;
  regs.bx = 0x1111;
  regs.si = 0x2222;
  regs.di = 0x3333;
  regs.bp = 0x4444;
  platform::DisableInterrupts();
  const auto r = platform::CallIdc(dm.idc, host::ReportWords(1, 5, probe, status), regs);
  EXPECT_FALSE(platform::InterruptsEnabled())
      << "an accepted call made with interrupts disabled, as at interrupt time, returns with them disabled";
  EXPECT_TRUE(r.argumentsIntact);
  EXPECT_EQ(r.regs.bx, 0x1111);
  EXPECT_EQ(r.regs.si, 0x2222);
  EXPECT_EQ(r.regs.di, 0x3333);
  EXPECT_EQ(r.regs.bp, 0x4444);
  EXPECT_EQ(r.regs.ds, dm.idc.dataSelector);

  platform::EnableInterrupts();
  {
    platform::Machine::KernelSection inKernel;
    handoff::Handover().recordReady = 0;
  }
  CallReportEntry(dm.idc, 1, 1, probe, status);
  EXPECT_TRUE(platform::InterruptsEnabled()) << "and one made with them enabled, with them enabled";

  platform::DisableInterrupts();
  CallReportEntry(dm.idc, 1, 1, probe, FarPtr{});
  EXPECT_FALSE(platform::InterruptsEnabled()) << "a call that changes nothing leaves the flag alone";
  platform::EnableInterrupts();
}

// A refused call leaves by another path than an accepted one, and each of its paths
// gives back the flag the call was made with.
TEST_F(ReportEntry, ARefusedCallReturnsWithTheInterruptFlagItWasMadeWith) {
  struct Case {
    const char* name;
    // Names the handover word that has to be 1 for the refusal. Setting it by hand produces the
    // state without a second caller or a reader.
    support::SharedWord<std::uint16_t> handoff::HandoverState::*word;  // set to 1 for the call; null: none
    std::uint16_t function, status;
  };
  const Case cases[] = {
      {"a submission runs", &handoff::HandoverState::submitBusy, 1, QORDD_STATUS_SUBMISSION_RUNNING},
      {"a record waits", &handoff::HandoverState::recordReady, 1, QORDD_STATUS_RECORD_WAITING},
      {"another function code", nullptr, 3, QORDD_STATUS_BAD_FUNCTION},
  };
  auto set = [](support::SharedWord<std::uint16_t> handoff::HandoverState::*word, std::uint16_t value) {
    platform::Machine::KernelSection inKernel;
    if (word != nullptr) handoff::Handover().*word = value;
  };
  for (const Case& c : cases) {
    // Three cases with two flag values make six calls. Both values are needed: a path that always
    // enabled or always disabled interrupts would pass with one of them.
    for (const bool enabled : {true, false}) {
      set(c.word, 1);
      enabled ? platform::EnableInterrupts() : platform::DisableInterrupts();
      EXPECT_EQ(Call(c.function).status, c.status) << c.name;
      EXPECT_EQ(platform::InterruptsEnabled(), enabled) << c.name << (enabled ? ", enabled" : ", disabled");
      // The flag is put back before the word is cleared, so each round starts from the same state.
      platform::EnableInterrupts();
      set(c.word, 0);
    }
  }
}

// A call at interrupt time, nested inside a running submission, at every point where
// the outer call can be interrupted.
TEST_F(ReportEntry, ANestedCallIsRefusedAndLeavesTheOuterCallIntact) {
  dm.machine.SetFixedTime({.year = 1993, .month = 3, .day = 5});
  ASSERT_EQ(Call(1, 0xAAAA).status, 0);
  const std::vector<Entry> reference = CurrentRecord();
  Release();
  const FarPtr innerProbe = PutProbeBlock(mem, {.probeText = mem.PutText("inner"), .productId = mem.PutText("PX")});

  // The calling driver's own code before the call, its pushes of its argument words and
  // of the far call's return address, then the driver's first instruction.
  constexpr unsigned kWindowsBeforeTheMask = 1 + QORDD_REPORT_ARGUMENT_WORDS + 2 + 1;
  int nestedRuns = 0, refusedAsRunning = 0;
  for (unsigned window = 1;; ++window) {
    testing_support::Submission inner;
    bool ran = false;
    platform::ArmInterrupt(window, [&] {
      ran = true;
      inner = Submit(dm.idc, mem, 1, 0xBBBB, innerProbe);
    });
    const auto outer = Call(1, 0xAAAA);
    const bool stillArmed = platform::InterruptArmed();
    platform::DisarmInterrupt();
    if (stillArmed) break;  // past the end of the outer call
    ASSERT_TRUE(ran);
    if (window <= kWindowsBeforeTheMask) {
      // Taken in the calling driver's code, while it pushes its arguments and makes the
      // far call, or before the outer call's first instruction masks interrupts: the
      // nested call simply comes first.
      EXPECT_EQ(inner.status, 0) << window;
      EXPECT_EQ(outer.status, 2) << window;
      Release();
      continue;
    }
    ++nestedRuns;
    EXPECT_EQ(outer.status, 0) << window;
    // While the outer call holds the handoff the nested one is told a submission
    // runs; in the last windows, after the outer call has marked its record ready (its
    // last instruction, the far return's two pops and the caller's code after the
    // return), it is told a record waits.
    EXPECT_TRUE(inner.status == 1 || inner.status == 2) << window << ": " << inner.status;
    refusedAsRunning += inner.status == 1;
    EXPECT_EQ(CurrentRecord(), reference) << window;
    EXPECT_EQ(handoff::EntrySaveArea().args.function, 1);
    EXPECT_EQ(handoff::EntrySaveArea().args.ProbeNumber(), 0xAAAAu) << window;
    Release();
  }
  EXPECT_GT(nestedRuns, 10);
  EXPECT_GE(refusedAsRunning, nestedRuns - 4);
}

// Drivers on several threads, each retrying while a record waits and releasing the
// record it got accepted: the kernel lock serialises them, so every record is whole.
TEST(ReportEntryThreads, CallersOnSeveralThreadsEachGetTheirOwnWholeRecord) {
  DriverMachine dm;
  constexpr int kThreads = 6, kProbesEach = 50;
  std::atomic<int> accepted{0}, broken{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread needs its own binding to the machine before it can make calls on it.
      platform::Machine::Binding self(dm.machine, dm.machine.KernelProcess());
      platform::CallerMemory mem(dm.machine);
      // Both the length and the letter depend on the thread: thread 2 sends 102 times 'c'. A
      // record mixed from two threads would show a wrong letter or length.
      const std::string text(100 + t, static_cast<char>('a' + t));
      const FarPtr probe = PutProbeBlock(mem, {.probeText = mem.PutText(text), .productId = mem.PutText("PX")});
      const FarPtr status = mem.Reserve(4);
      // The index advances only after an accepted probe, so a refused one is tried again with the
      // same number.
      for (int i = 0; i < kProbesEach;) {
        const std::uint32_t number = static_cast<std::uint32_t>(t) << 16 | static_cast<std::uint32_t>(i);
        CallReportEntry(dm.idc, 1, number, probe, status);
        if (std::to_integer<int>(mem.Bytes()[status.offset + 2]) != 0) {
          std::this_thread::yield();  // refused: try again
          continue;
        }
        // The record is still this thread's own, because the others are refused until recordReady
        // is cleared below. The section lasts until the end of this round and so covers the check
        // and the release.
        platform::Machine::KernelSection inKernel;
        const auto record = CurrentRecord();
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", number);
        // The size is tested first, so the fixed indexes are used only when all seven entries are
        // there.
        const bool whole = record.size() == 7 && record[2] == TextEntry(QORDD_KEY_PROBE_TEXT, text) &&
                           record[3] == TextEntry(QORDD_KEY_PROBE_NUMBER, hex) &&
                           record[6] == TextEntry(QORDD_KEY_PROBE_TEXT_AGAIN, text);
        broken += !whole;
        handoff::Handover().recordReady = 0;
        ++accepted;
        ++i;
      }
    });
  }
  for (auto& th : threads) th.join();
  // 6 threads with 50 probes each, so 300 in all.
  EXPECT_EQ(accepted, kThreads * kProbesEach);
  EXPECT_EQ(broken, 0);
}

// From a calling driver's own thread: attach by name, submit, and find the header.
TEST(ReportEntryEndToEnd, AProbeFromAnotherThreadIsFormattedWithTheFixedClock) {
  DriverMachine dm;
  // Each part is written with two digits, so 9:07:02 and 4 hundredths become "09070204" and the
  // date "19930305".
  dm.machine.SetFixedTime({.year = 1993, .month = 3, .day = 5, .hour = 9, .minute = 7, .second = 2, .hundredths = 4});
  testing_support::Submission result;
  std::thread caller([&] {
    platform::Machine::Binding self(dm.machine, dm.machine.KernelProcess());
    const auto attached = dm.machine.AttachDD("$QORDD$$");
    ASSERT_TRUE(attached.has_value());
    platform::CallerMemory mem(dm.machine);
    const FarPtr probe = PutProbeBlock(mem,
                                       {.probeText = mem.PutText("tape unit offline"), .productId = mem.PutText("PX")});
    // The leading zeros do not appear in the record: the number is delivered as "1f00d".
    result = Submit(*attached, mem, 1, 0x0001F00D, probe);
  });
  // After the join result can be read without a lock. The caller's memory is gone by then, so the
  // record checked below has to hold its own copies of the texts.
  caller.join();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.word0, 0);
  EXPECT_TRUE(result.argumentsIntact);
  const std::vector<Entry> expected = {TextEntry(QORDD_KEY_CONTENTS_MASK, "2"),
                                       TextEntry(QORDD_KEY_PRODUCT_ID, ""),
                                       TextEntry(QORDD_KEY_PROBE_TEXT, "tape unit offline"),
                                       TextEntry(QORDD_KEY_PROBE_NUMBER, "1f00d"),
                                       TextEntry(QORDD_KEY_DATE, "19930305"),
                                       TextEntry(QORDD_KEY_TIME, "09070204"),
                                       TextEntry(QORDD_KEY_PROBE_TEXT_AGAIN, "tape unit offline")};
  EXPECT_EQ(CurrentRecord(), expected);
}

}  // namespace
