// A thread's descriptor cache under a race: a lookup that began after a change to its
// slot had ended answers the slot as the change left it, however the lookups and the
// changes interleave.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "common/deadline.h"
#include "platform/cpu.h"
#include "platform/machine.h"

namespace {

using platform::Machine;

// A thread outside the kernel looks a segment up through its cache over and over while
// another thread changes the slot, one change at a time, between two sizes. Once a
// change has ended, the looking thread's next lookup must see it: an entry whose copy
// was taken before a change but tagged with the generation after it would keep the
// old descriptor as current. No lookup waits for a change; each change waits for the
// looking thread to have checked the one before, so the lookups race every change.
TEST(DescriptorCache, ALookupRacingAChangeNeverKeepsTheDescriptorFromBeforeIt) {
  constexpr int kChanges = 50000;
  constexpr int kLookers = 3;
  constexpr std::uint16_t kIndex = 50;
  // The segment's limit after change k: the sizes alternate.
  auto limitAfter = [](int k) { return std::optional<std::uint16_t>(k % 2 == 0 ? 99 : 49); };
  Machine m;
  platform::Process& p = m.CreateProcess();
  const std::uint16_t sel = m.PlaceSegment(kIndex, {.size = 100, .ldt = &p});
  ASSERT_NE(sel, 0);

  std::atomic<int> published{0};
  std::atomic<int> checked[kLookers] = {};
  std::atomic<int> stale{0};
  std::atomic<bool> over{false};  // the changes have ended, made or not
  std::vector<std::thread> lookers;
  for (int l = 0; l < kLookers; ++l) {
    lookers.emplace_back([&, l] {
      Machine::Binding b(m, p);
      for (int seen = 0; seen < kChanges && !over;) {
        const int now = published.load(std::memory_order_acquire);
        const std::optional<std::uint16_t> limit = platform::SegmentLimit(sel);
        if (now == seen) continue;              // this lookup may have raced the change under way
        if (limit != limitAfter(now)) ++stale;  // it began after change `now` had ended
        seen = now;
        checked[l].store(now, std::memory_order_release);
      }
    });
  }
  const testing_support::ProgressWatchdog watchdog("changes checked", [&] { return std::uint64_t(published.load()); });
  for (int k = 1; k <= kChanges; ++k) {
    const std::uint32_t size = *limitAfter(k) + 1u;
    if (!m.FreeSegment(sel, &p) || m.PlaceSegment(kIndex, {.size = size, .ldt = &p}) != sel) {
      ADD_FAILURE() << "change " << k << " could not be made";
      break;
    }
    published.store(k, std::memory_order_release);
    for (auto& c : checked) {
      while (c.load(std::memory_order_acquire) != k) std::this_thread::yield();
    }
  }
  over = true;
  for (auto& t : lookers) t.join();
  EXPECT_EQ(stale, 0) << "lookups after a change that answered the slot as it was before";
}

}  // namespace
