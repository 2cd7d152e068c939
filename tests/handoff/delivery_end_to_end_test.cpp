// Probes from several calling drivers to one reading process, end to end, on threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

#include "common/driver_machine.h"
#include "common/reader_thread.h"
#include "host/report_call.h"

namespace {

using platform::FarPtr;
using testing_support::DriverMachine;
using testing_support::PutProbeBlock;

// Runs four driver threads against one reader and compares two lists of probe numbers: the
// accepted ones, ordered by when their calls left the driver, and the delivered ones, in the order
// of the reads. One read per probe is requested before the drivers start. A refused driver repeats
// the same probe until it is accepted, so a refusal loses nothing.
TEST(DeliveryEndToEnd, EveryAcceptedProbeIsDeliveredOnceInTheOrderOfAcceptance) {
  constexpr int kDrivers = 4, kProbesEach = 1000, kTotal = kDrivers * kProbesEach;
  DriverMachine dm;
  testing_support::ReaderThread reader(dm);
  reader.Do([](platform::ReadingProcess& p) { ASSERT_EQ(p.Open(), 0x0100); });
  for (int i = 0; i < kTotal; ++i) reader.Read();

  std::mutex mutex;
  std::map<std::uint64_t, std::uint32_t> accepted;  // when it left the driver -> probe number
  std::vector<std::thread> drivers;
  for (int d = 0; d < kDrivers; ++d) {
    drivers.emplace_back([&, d] {
      platform::Machine::Binding self(dm.machine, dm.machine.KernelProcess());
      const auto idc = dm.machine.AttachDD("$QORDD$$");
      ASSERT_TRUE(idc.has_value());
      platform::CallerMemory mem(dm.machine, {.size = 256});
      const FarPtr probe = PutProbeBlock(
          mem, {.probeText = mem.PutText("driver " + std::to_string(d)), .productId = mem.PutText("PX")});
      const FarPtr status = mem.Reserve(4);
      auto statusWord = [&] { return std::to_integer<int>(mem.Bytes()[status.offset + 2]); };
      for (int i = 0; i < kProbesEach; ++i) {
        // The driver goes above bit 16 and the probe count, below 1000, under it, so numbers are
        // unique: driver 2, probe 5 is 0x20005, shown as "20005".
        const std::uint32_t number = static_cast<std::uint32_t>(d) << 16 | static_cast<std::uint32_t>(i);
        for (;;) {
          const auto r = host::CallReportEntry(*idc, 1, number, probe, status);
          const int s = statusWord();
          if (s == 0) {
            std::lock_guard<std::mutex> lock(mutex);
            // The map sorts by return time, whichever thread takes the mutex first. Two equal
            // times would overwrite one entry and fail the size check below.
            accepted[r.returned] = number;
            break;
          }
          ASSERT_TRUE(s == 1 || s == 2) << s;
          std::this_thread::yield();  // give the reader its turn before trying again
        }
      }
    });
  }
  // After the joins no driver writes to the map, so it is read below without the mutex.
  for (auto& t : drivers) t.join();
  const auto results = reader.WaitForResults(kTotal);
  reader.Drain();

  std::vector<std::string> expected, delivered;
  for (const auto& [when, number] : accepted) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", number);
    expected.emplace_back(hex);
  }
  for (const auto& r : results) {
    ASSERT_EQ(r.read.status, QORDD_READ_DONE);
    delivered.push_back(testing_support::TextOf(r.entries, 0x0009));
  }
  EXPECT_EQ(expected.size(), static_cast<std::size_t>(kTotal));
  // Comparing whole sequences catches a lost, repeated or reordered record alike.
  EXPECT_EQ(delivered, expected);
}

}  // namespace
