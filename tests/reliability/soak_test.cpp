// 300,000 record cycles with every section present leave the stand-in's selectors,
// segments, memory and locks where they started. As in `qordd run`, the calling driver
// builds its probe's memory afresh for every submission, and every READ has a request
// packet of its own: two blocks of physical memory a cycle, each taking at least 8 KB of
// address space with its gap. A machine that never used freed space again would have
// run out of the 32-bit space after 524,288 of them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/deadline.h"
#include "common/driver_machine.h"
#include "common/reader_thread.h"
#include "host/report_call.h"
#include "reliability/full_probe.h"

namespace {

struct Footprint {
  std::uint16_t gdt, kernelLdt, readerLdt;
  std::size_t blocks, locks;
  bool operator==(const Footprint&) const = default;
};

void PrintTo(const Footprint& f, std::ostream* os) {
  *os << "{gdt " << f.gdt << ", kernel ldt " << f.kernelLdt << ", reader ldt " << f.readerLdt << ", blocks " << f.blocks
      << ", locks " << f.locks << "}";
}

TEST(Soak, RecordCyclesLeaveNothingBehind) {
  constexpr int kCycles = 300000;
  constexpr std::uint64_t kOldWrap = 0x100000000 / (2 * platform::PhysicalMemory::kPage);
  // Probes accepted and records delivered: a hang (a record lost, a refusal for ever)
  // stops both, and the watchdog, there until the reader has gone, says so.
  std::atomic<int> delivered{0}, accepted{0};
  const testing_support::ProgressWatchdog watchdog("probes accepted and records delivered",
                                                   [&] { return std::uint64_t(delivered + accepted); });
  testing_support::DriverMachine dm;
  testing_support::ReaderThread reader(dm);
  auto footprint = [&] {
    platform::Machine::KernelSection inKernel;
    return Footprint{dm.machine.GdtInUse(), dm.machine.KernelProcess().Ldt().InUse(),
                     reader.process.Proc().Ldt().InUse(), dm.machine.Physical().Blocks(), dm.machine.Locks()};
  };
  const Footprint before = footprint();
  const std::uint64_t placedBefore = dm.machine.Physical().Placements();

  std::size_t length = 0;
  reader.Do([&](platform::ReadingProcess& p) {
    for (int i = 0; i < kCycles; ++i) {
      const auto r = p.Read();
      delivered += r.status == QORDD_READ_DONE;
      length = r.count;
    }
  });
  for (int i = 0; i < kCycles; ++i) {
    platform::CallerMemory mem(dm.machine, {.size = 4096});
    const platform::FarPtr probe = testing_support::PutFullProbe(mem, "soak");
    const platform::FarPtr status = mem.Reserve(4);
    while (host::CallReportEntry(dm.idc, 1, static_cast<std::uint32_t>(i), probe, status),
           std::to_integer<int>(mem.Bytes()[status.offset + 2]) != 0)
      std::this_thread::yield();
    ++accepted;
  }
  reader.Drain();
  EXPECT_EQ(delivered, kCycles);
  EXPECT_GT(length, 9519u) << "the records carried the alert work area";
  EXPECT_EQ(footprint(), before);
  EXPECT_GT(dm.machine.Physical().Placements() - placedBefore, kOldWrap);
}

}  // namespace
