// A stray element received while another writer's copy lands in the slot it names: the
// owner's look at that slot and the kernel's install of the given segment into the
// owner's table happen at once, and must neither race nor mislead the receive.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>

#include "common/deadline.h"
#include "parties.h"
#include "platform/process_services.h"
#include "queue/channel.h"
#include "queue/elements.h"

namespace {

using platform::FarPtr;
using queue_testing::Parties;
using queue_testing::Party;

constexpr int kRounds = 500;
constexpr std::uint16_t kCopy = 7;
constexpr std::uint16_t kStray = 9;
constexpr std::uint16_t kCopySize = 64;
// More than any copy holds: whatever the named slot holds when the owner looks, the
// stray element is taken but neither copied nor freed.
constexpr std::uint16_t kStrayLength = 0xFFFF;
constexpr std::uint8_t kUntouched = 0xEE;

std::array<std::uint8_t, kCopySize> CopyBytes(int c) {
  std::array<std::uint8_t, kCopySize> b;
  for (int k = 0; k < kCopySize; ++k) b[k] = static_cast<std::uint8_t>(c * 7 + k);
  return b;
}

TEST(StrayElement, ReceivedWhileACopyLandsInTheSlotItNamesIsTakenButNeitherCopiedNorFreed) {
  // Receives and rounds: a copy or a stray lost leaves the owner asleep for ever, which
  // the watchdog, there until every party's thread has ended, tells within seconds.
  std::atomic<std::uint64_t> moves{0};
  const testing_support::ProgressWatchdog watchdog("receives and rounds", [&] { return moves.load(); });
  Parties parties{3};
  Party& owner = parties[0];
  Party& copier = parties[1];
  Party& stray = parties[2];
  const std::size_t blocksBefore = parties.machine.Physical().Blocks();

  const FarPtr ownName = owner.memory.PutText("STRAY");
  const FarPtr own = owner.thread.Run([&] { return queue::OpenChannel({}, ownName, 1); });
  ASSERT_FALSE(own.IsNull());
  const std::size_t ownerHeld = parties.objects.SegmentsHeld(owner.proc);

  // The slot of the owner's table where the next given segment lands: its first free one.
  const std::uint16_t slot = parties.machine.AllocSegment({.size = 1, .dpl = 3, .rpl = 3, .ldt = &owner.proc});
  ASSERT_NE(slot, 0);
  parties.machine.FreeSegment(slot, &owner.proc);

  const FarPtr length = owner.memory.Reserve(2);
  const FarPtr destination = owner.memory.Reserve(kCopySize);
  std::byte* received = parties.At(owner, destination);
  int copies = 0, strays = 0, wrongBytes = 0, strayTouched = 0;
  std::atomic<int> failedCalls{0};
  owner.thread.Start([&] {
    for (int i = 0; i < 2 * kRounds; ++i) {
      std::memset(received, kUntouched, kCopySize);
      const std::uint16_t request = queue::ReceiveCopy(own, length, destination);
      ++moves;
      if (request == kCopy) {
        const auto* got = reinterpret_cast<const std::uint8_t*>(received);
        const int c = copies++;
        if (std::memcmp(got, CopyBytes(c).data(), kCopySize) != 0) ++wrongBytes;
      } else if (request == 0) {
        ++strays;
        for (int k = 0; k < kCopySize; ++k)
          if (received[k] != std::byte{kUntouched}) ++strayTouched;
      } else {
        ++failedCalls;
      }
    }
  });

  const FarPtr copierName = copier.memory.PutText("STRAY");
  const FarPtr strayName = stray.memory.PutText("STRAY");
  const FarPtr toCopy = copier.thread.Run([&] { return queue::OpenChannel({}, copierName, 0); });
  const FarPtr toStray = stray.thread.Run([&] { return queue::OpenChannel({}, strayName, 0); });
  ASSERT_FALSE(toCopy.IsNull());
  ASSERT_FALSE(toStray.IsNull());
  const FarPtr data = copier.memory.Reserve(kCopySize);
  std::byte* outgoing = parties.At(copier, data);

  // Each round starts with the owner asleep on its empty queue, the slot free; then the
  // stray element and the copy are sent at once, so that the owner wakes to the stray
  // and looks at the slot while the copy's segment is being given into it.
  for (int round = 0; round < kRounds; ++round) {
    parties.objects.WaitUntilWaiting(owner.thread.Id());
    ++moves;
    stray.thread.Start([&] {
      if (queue::WriteElement(toStray, 0, kStray, kStrayLength, slot) != 1) ++failedCalls;
    });
    copier.thread.Start([&, round] {
      const auto b = CopyBytes(round);
      std::memcpy(outgoing, b.data(), b.size());
      if (queue::SendCopy(toCopy, 0, kCopy, kCopySize, data) != 1) ++failedCalls;
    });
    stray.thread.Finish();
    copier.thread.Finish();
  }
  owner.thread.Finish();
  copier.thread.Run([&] { queue::CloseChannel(toCopy); });
  stray.thread.Run([&] { queue::CloseChannel(toStray); });

  EXPECT_EQ(failedCalls, 0);
  EXPECT_EQ(copies, kRounds) << "every copy received, in the order sent";
  EXPECT_EQ(wrongBytes, 0);
  EXPECT_EQ(strays, kRounds);
  EXPECT_EQ(strayTouched, 0) << "nothing copied for a stray element";
  EXPECT_EQ(parties.objects.SegmentsHeld(owner.proc), ownerHeld) << "every copy's segment freed, and no other";
  owner.thread.Run([&] { queue::CloseChannel(own); });
  EXPECT_EQ(parties.machine.Physical().Blocks(), blocksBefore);
}

}  // namespace
