// Record delivery: reads that deliver, block, release, and keep what a reader could
// not take; with the reading process on a thread of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "common/driver_machine.h"
#include "common/reader_thread.h"
#include "handoff/handover_state.h"
#include "host/report_call.h"
#include "platform/cpu.h"
#include "record/record_buffer.h"

namespace {

using platform::FarPtr;
using testing_support::DriverMachine;
using testing_support::PutProbeBlock;
using testing_support::ReaderThread;
using testing_support::Submit;
using testing_support::TextEntry;

// The handover words a read moves through.
struct Words {
  // Plain copies in the order the expected literals use: {1, 0, 0x30} is a ready record, no
  // waiting reader and the delivery state INIT left.
  std::uint16_t recordReady, readerWaiting, deliveryState;
  bool operator==(const Words&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the words of a failed
// comparison.
void PrintTo(const Words& w, std::ostream* os) {
  *os << "{ready " << w.recordReady << ", waiting " << w.readerWaiting << ", delivery " << w.deliveryState << "}";
}

class Delivery : public ::testing::Test {
 protected:
  // The order of these members matters: mem needs the machine, and probe is placed in mem.
  DriverMachine dm;
  platform::CallerMemory mem{dm.machine};
  FarPtr probe = PutProbeBlock(mem, {.probeText = mem.PutText("a probe"), .productId = mem.PutText("PX")});

  std::uint16_t Probe(std::uint32_t number) { return Submit(dm.idc, mem, 1, number, probe).status; }
  // The number comes back as lower-case hexadecimal text without leading zeros, so probe 0x10 is
  // compared with "10".
  static std::string Number(const ReaderThread::Result& r) { return testing_support::TextOf(r.entries, 0x0009); }

  // Reads the three words in one kernel section, so they describe a single moment even while the
  // reader's thread is running.
  Words Now() {
    platform::Machine::KernelSection inKernel;
    const auto& h = handoff::Handover();
    return {h.recordReady, h.readerWaiting, h.deliveryState};
  }
};

TEST_F(Delivery, TheFirstReadAfterInitDeliversTheWaitingRecordWithoutARelease) {
  ASSERT_EQ(Probe(0x10), 0);
  EXPECT_EQ(Now(), (Words{1, 0, 0x30}));
  ReaderThread reader(dm);
  reader.Read();
  const auto results = reader.WaitForResults(1);
  EXPECT_EQ(results[0].read.status, QORDD_READ_DONE);
  EXPECT_EQ(results[0].read.count, record::Record().length) << "the count holds the record length";
  EXPECT_EQ(Number(results[0]), "10");
  // The record still counts as ready after its delivery, and delivery state 1 marks it as
  // delivered. Releasing it is the next read's first step.
  EXPECT_EQ(Now(), (Words{1, 0, 1}));
}

// The state table of two reads: release, block, wake, deliver.
TEST_F(Delivery, EachReadReleasesTheLastRecordThenBlocksUntilTheNextProbe) {
  ReaderThread reader(dm);
  ASSERT_EQ(Probe(1), 0);
  reader.Read();
  reader.WaitForResults(1);
  // The driver holds one record, so the delivered one keeps blocking new probes until another read
  // begins.
  EXPECT_EQ(Probe(2), 2) << "delivered but not yet released";

  reader.Read();
  reader.WaitUntilBlocked();
  EXPECT_EQ(Now(), (Words{0, 1, 1})) << "released, and the thread blocks";
  // The upper 16 bits of the event are a selector, the lower 16 an offset.
  EXPECT_EQ(handoff::Handover().readerEvent >> 16, reader.StackSelector())
      << "the read sleeps on the address of its argument slot on its own stack";
  EXPECT_EQ(Probe(3), 0) << "a probe made once the read has begun is accepted";
  const auto results = reader.WaitForResults(2);
  EXPECT_EQ(Number(results[1]), "3") << "and delivered to that read";
  EXPECT_EQ(Now(), (Words{1, 0, 1}));
}

// A signal wakes the sleeping thread, but the read has to go back to sleep without returning to
// its caller. The probe at the end shows that the event still works after three such
// interruptions.
TEST_F(Delivery, ASignalDoesNotEndAWaitingRead) {
  ReaderThread reader(dm);
  reader.Read();
  reader.WaitUntilBlocked();
  for (int i = 0; i < 3; ++i) {
    dm.machine.Signal(reader.Id());
    reader.WaitUntilBlocked();  // blocked again on the same event
  }
  EXPECT_EQ(reader.ResultCount(), 0u);
  ASSERT_EQ(Probe(7), 0);
  EXPECT_EQ(Number(reader.WaitForResults(1)[0]), "7");
}

// ProcBlock returns with interrupts enabled, and the call routine disables them again:
// a probe at interrupt time between the two, after a signal ended the sleep, finds the
// reader not blocked, so its wake-up wakes no one. The read tests for a record again
// before it sleeps again, and delivers that probe.
TEST_F(Delivery, AProbeAsASignalledSleepReturnsIsDeliveredNotSleptThrough) {
  ReaderThread reader(dm);
  const FarPtr other = PutProbeBlock(mem, {.probeText = mem.PutText("at interrupt"), .productId = mem.PutText("PY")});
  std::atomic<std::uint64_t> callsWhenBlocked{~std::uint64_t{0}};
  std::function<void()> atEachWindow;
  atEachWindow = [&] {
    // The first window after a service call logged since the read blocked: ProcBlock's.
    if (dm.machine.ServiceCalls() <= callsWhenBlocked) {
      platform::ArmInterrupt(1, atEachWindow);
      return;
    }
    Submit(dm.idc, mem, 1, 0x51, other);
  };
  reader.ReadBetween([&] { platform::ArmInterrupt(1, atEachWindow); }, [] { platform::DisarmInterrupt(); });
  reader.WaitUntilBlocked();
  callsWhenBlocked = dm.machine.ServiceCalls();
  dm.machine.Signal(reader.Id());
  if (!reader.WaitUntilBlockedOrResults(1)) {
    ADD_FAILURE() << "the read sleeps with the record ready";
    platform::Machine::KernelSection inKernel;
    dm.machine.ProcRun(handoff::Handover().readerEvent);  // so that the test can end
  }
  EXPECT_EQ(Number(reader.WaitForResults(1)[0]), "51");
}

TEST_F(Delivery, AWakeUpWithoutARecordBlocksAgain) {
  ReaderThread reader(dm);
  reader.Read();
  reader.WaitUntilBlocked();
  {
    platform::Machine::KernelSection inKernel;
    // Wakes the reader through its own event with no record behind it. A read that took the
    // wake-up itself as proof of a record would return here; it has to look at recordReady again.
    dm.machine.ProcRun(handoff::Handover().readerEvent);
  }
  reader.WaitUntilBlocked();
  EXPECT_EQ(reader.ResultCount(), 0u);
  ASSERT_EQ(Probe(8), 0);
  EXPECT_EQ(Number(reader.WaitForResults(1)[0]), "8");
}

TEST_F(Delivery, ARecordTheReaderCannotTakeIsKeptAndDeliveredWholeLater) {
  // The reader's buffer has 1000 bytes: enough for a whole record, but less than the 5000 claimed
  // further down.
  ReaderThread reader(dm, 1000);
  ASSERT_EQ(Probe(1), 0);
  reader.Read();
  reader.WaitForResults(1);
  reader.Read();  // releases record 1 and waits
  reader.WaitUntilBlocked();
  ASSERT_EQ(Probe(2), 0);
  reader.WaitForResults(2);

  // Record 2 has been delivered; the next probe comes to a read with a short buffer.
  std::fill(reader.process.Buffer().begin(), reader.process.Buffer().end(), std::byte{0xEE});
  // This read first releases record 2 and then blocks, so its 10-byte limit meets a record only
  // after probe 3 has woken it.
  reader.Read(10);
  reader.WaitUntilBlocked();
  ASSERT_EQ(Probe(3), 0);
  auto results = reader.WaitForResults(3);
  EXPECT_EQ(results[2].read.status, QORDD_READ_SHORT_BUFFER);
  EXPECT_EQ(results[2].read.count, 0);
  EXPECT_TRUE(std::all_of(reader.process.Buffer().begin(), reader.process.Buffer().end(), [](std::byte b) {
    return b == std::byte{0xEE};
  })) << "nothing written into the reader's buffer";
  // A failed read must not mark the record as delivered; otherwise the next read would release
  // record 3 unseen.
  EXPECT_EQ(Probe(4), 2) << "the record stays ready";

  // A mapping that cannot be made: the buffer is shorter than the count claims.
  reader.Read(5000);
  results = reader.WaitForResults(4);
  EXPECT_EQ(results[3].read.status, QORDD_READ_MAPPING_FAILED);
  EXPECT_EQ(results[3].read.count, 0);

  reader.Read();
  results = reader.WaitForResults(5);
  EXPECT_EQ(results[4].read.status, QORDD_READ_DONE);
  // Two reads have failed on record 3 by now, one for its length and one for its mapping, and the
  // third still finds it.
  EXPECT_EQ(Number(results[4]), "3") << "not released by the failed reads, delivered whole";
}

// At the record's length to the byte: one short is refused and keeps the record, the
// length itself takes it, and nothing is written past it.
TEST_F(Delivery, ABufferOneByteShortIsRefusedAndOneOfTheRecordsLengthTakesIt) {
  ReaderThread reader(dm, 1000);
  ASSERT_EQ(Probe(1), 0);
  // Taken from the record itself, so the boundary follows the record's real size instead of a
  // fixed number.
  const std::uint16_t length = record::Record().length;
  struct Case {
    const char* name;
    int count;  // relative to the record's length
    std::uint16_t status, countAfter;
    bool delivered;
  };
  // The refused case has to come first: it leaves record 1 in place for the second case, whereas a
  // delivery would make the next read release it.
  const Case cases[] = {
      {"one byte short", -1, QORDD_READ_SHORT_BUFFER, 0, false},
      {"the record's length", 0, QORDD_READ_DONE, length, true},
  };
  std::size_t reads = 0;
  for (const Case& c : cases) {
    // Refilled for each case, so bytes written by an earlier read cannot be mistaken for this
    // one's.
    std::fill(reader.process.Buffer().begin(), reader.process.Buffer().end(), std::byte{0xEE});
    reader.Read(static_cast<std::uint16_t>(length + c.count));
    const auto result = reader.WaitForResults(++reads).back();
    EXPECT_EQ(result.read.status, c.status) << c.name;
    EXPECT_EQ(result.read.count, c.countAfter) << c.name;
    const auto buffer = reader.process.Buffer();
    // Everything from this index on must still be 0xEE: the whole buffer after a refusal, the part
    // behind the record after a delivery.
    const std::size_t written = c.delivered ? length : 0;
    EXPECT_TRUE(std::all_of(buffer.begin() + written, buffer.end(), [](std::byte b) { return b == std::byte{0xEE}; }))
        << c.name << ": nothing written past " << written;
    if (c.delivered) {
      EXPECT_EQ(Number(result), "1") << c.name;
    } else {
      EXPECT_EQ(Probe(2), 2) << c.name << ": the record stays ready";
    }
  }
}

// Whether a record has been delivered is the driver's state and not the opener's, so it must
// survive the close. The first read after the reopen releases record 1 and blocks, rather than
// delivering it twice.
TEST_F(Delivery, CloseAndReopenAfterADeliveryReleasesWithTheFirstRead) {
  ReaderThread reader(dm);
  reader.Do([](platform::ReadingProcess& p) { EXPECT_EQ(p.Open(), 0x0100); });
  ASSERT_EQ(Probe(1), 0);
  reader.Read();
  reader.Do([](platform::ReadingProcess& p) {
    EXPECT_EQ(p.Close(), 0x0100);
    EXPECT_EQ(p.Open(), 0x0100);
  });
  reader.Read();
  reader.WaitUntilBlocked();
  EXPECT_EQ(Now(), (Words{0, 1, 1}));
  ASSERT_EQ(Probe(2), 0);
  EXPECT_EQ(Number(reader.WaitForResults(2)[1]), "2");
}

TEST_F(Delivery, EveryMappingForAReadIsReleased) {
  ReaderThread reader(dm);
  const std::uint16_t before = reader.process.Proc().Ldt().InUse();
  constexpr int kReads = 100000;
  int delivered = 0;
  reader.Do([&](platform::ReadingProcess& p) {
    for (int i = 0; i < kReads; ++i) delivered += p.Read().status == QORDD_READ_DONE;
  });
  const FarPtr status = mem.Reserve(4);
  for (int i = 0; i < kReads; ++i) {
    // Blocked in its next READ, the reader has released the last record: the probe is
    // taken at once. A caller that spun on status 2 instead could keep the reader from
    // the kernel lock it needs to wake.
    reader.WaitUntilBlocked();
    host::CallReportEntry(dm.idc, 1, static_cast<std::uint32_t>(i), probe, status);
    ASSERT_EQ(std::to_integer<int>(mem.Bytes()[status.offset + 2]), 0) << "probe " << i;
  }
  reader.Drain();
  EXPECT_EQ(delivered, kReads);
  EXPECT_EQ(reader.process.Proc().Ldt().InUse(), before);
}

}  // namespace
