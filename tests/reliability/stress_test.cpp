// Eight calling drivers against one reading process whose sleep is interrupted at
// random: every probe answered 0 is delivered exactly once, in acceptance order, and
// nothing else is delivered. Run under ThreadSanitizer, which must report no race.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "common/deadline.h"
#include "common/driver_machine.h"
#include "common/reader_thread.h"
#include "host/report_call.h"

namespace {

using platform::FarPtr;

TEST(Stress, EveryAcceptedProbeIsDeliveredOnceInOrderWhileTheReaderIsInterrupted) {
  constexpr int kDrivers = 8, kProbesEach = 20000, kTotal = kDrivers * kProbesEach;
  // Probes accepted and records delivered: a hang (a record lost, a refusal for ever)
  // stops both, and the watchdog, there until the reader has gone, says so.
  std::atomic<std::uint64_t> moves{0};
  const testing_support::ProgressWatchdog watchdog("probes accepted and records delivered",
                                                   [&] { return moves.load(); });
  testing_support::DriverMachine dm;
  testing_support::ReaderThread reader(dm);
  std::vector<std::string> delivered;
  delivered.reserve(kTotal);
  reader.Do([&](platform::ReadingProcess& p) {
    for (int i = 0; i < kTotal; ++i) {
      const auto r = p.Read();
      ASSERT_EQ(r.status, QORDD_READ_DONE);
      const auto bytes = p.Buffer();
      const auto entries = testing_support::ParseRecord(reinterpret_cast<const std::uint8_t*>(bytes.data()), r.count);
      delivered.push_back(testing_support::TextOf(entries, QORDD_KEY_PROBE_NUMBER));
      ++moves;
    }
  });

  std::atomic<bool> done{false};
  std::thread interrupter([&] {
    std::mt19937 random(20261222);
    while (!done) {
      if (random() % 4 == 0 && dm.machine.IsBlocked(reader.Id())) dm.machine.Signal(reader.Id());
      std::this_thread::yield();
    }
  });

  std::mutex mutex;
  std::map<std::uint64_t, std::uint32_t> accepted;
  std::vector<std::thread> drivers;
  for (int d = 0; d < kDrivers; ++d) {
    drivers.emplace_back([&, d] {
      platform::Machine::Binding self(dm.machine, dm.machine.KernelProcess());
      platform::CallerMemory mem(dm.machine, {.size = 256});
      const FarPtr probe = testing_support::PutProbeBlock(
          mem, {.probeText = mem.PutText("driver " + std::to_string(d)), .productId = mem.PutText("PX")});
      const FarPtr status = mem.Reserve(4);
      for (int i = 0; i < kProbesEach; ++i) {
        const std::uint32_t number = static_cast<std::uint32_t>(d) << 16 | static_cast<std::uint32_t>(i);
        for (;;) {
          const auto r = host::CallReportEntry(dm.idc, 1, number, probe, status);
          const int s = std::to_integer<int>(mem.Bytes()[status.offset + 2]);
          if (s == 0) {
            std::lock_guard<std::mutex> lock(mutex);
            accepted[r.returned] = number;
            ++moves;
            break;
          }
          ASSERT_TRUE(s == 1 || s == 2) << s;
          // A record waits: try again once the reader has released it and reads again.
          dm.machine.WaitUntilBlocked(reader.Id());
        }
      }
    });
  }
  for (auto& t : drivers) t.join();
  reader.Drain();
  done = true;
  interrupter.join();

  std::vector<std::string> expected;
  for (const auto& [when, number] : accepted) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", number);
    expected.emplace_back(hex);
  }
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(kTotal));
  EXPECT_EQ(delivered, expected);
}

}  // namespace
