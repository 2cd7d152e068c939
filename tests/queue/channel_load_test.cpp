// One owner and four writer processes on one channel, all at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <numeric>
#include <vector>

#include "common/deadline.h"
#include "parties.h"
#include "platform/process_services.h"
#include "queue/channel.h"
#include "queue/elements.h"

namespace {

using platform::FarPtr;
using queue_testing::Parties;
using queue_testing::Party;

constexpr int kWriters = 4;
constexpr int kElementsEach = 2500;
constexpr int kCopiesEach = 250;  // one after every tenth element
constexpr std::uint16_t kElement = 1;
constexpr std::uint16_t kLast = 2;  // a writer's final element: everything it wrote is ahead of it
constexpr std::uint16_t kCopy = 7;
constexpr std::uint16_t kCopySize = 100;

// The address of a writer's e-th element: the writer in the high word, e in the low.
std::uint32_t Address(int w, int e) { return std::uint32_t(0x100 + w) << 16 | std::uint32_t(e); }

std::array<std::uint8_t, kCopySize> CopyBytes(int w, int c) {
  std::array<std::uint8_t, kCopySize> b;
  for (int k = 0; k < kCopySize; ++k) b[k] = static_cast<std::uint8_t>(w * 37 + c * 3 + k);
  b[0] = static_cast<std::uint8_t>(w);
  b[1] = static_cast<std::uint8_t>(c & 0xFF);
  b[2] = static_cast<std::uint8_t>(c >> 8);
  return b;
}

TEST(ChannelUnderLoad, FourWritersPassTenThousandElementsAndAThousandCopiesNoneLostOrDuplicated) {
  // The owner's takes: an element lost leaves the owner asleep for ever, which the
  // watchdog, there until every party's thread has ended, tells within seconds.
  std::atomic<std::uint64_t> taken{0};
  const testing_support::ProgressWatchdog watchdog("elements taken by the owner", [&] { return taken.load(); });
  Parties parties{1 + kWriters};
  Party& owner = parties[0];
  platform::KernelObjects& objects = parties.objects;
  const std::size_t blocksBefore = parties.machine.Physical().Blocks();

  const FarPtr ownName = owner.memory.PutText("LOAD");
  const FarPtr own = owner.thread.Run([&] { return queue::OpenChannel({}, ownName, 1); });
  ASSERT_FALSE(own.IsNull());
  const auto record = parties.Record(owner, own);

  std::map<std::uint16_t, int> writerOf;  // process id to writer
  for (int w = 0; w < kWriters; ++w) writerOf[parties[1 + w].proc.Pid()] = w;

  // The owner looks at each element before it takes it, to take a copy as a copy.
  const FarPtr result = owner.memory.Reserve(4), length = owner.memory.Reserve(2), address = owner.memory.Reserve(4);
  const FarPtr code = owner.memory.Reserve(2), priority = owner.memory.Reserve(2);
  const FarPtr destination = owner.memory.Reserve(kCopySize);
  std::vector<std::vector<int>> elements(kWriters), copies(kWriters);
  int wrongWriter = 0, wrongBytes = 0;  // the owner's
  std::atomic<int> failedCalls{0};      // everyone's
  owner.thread.Start([&] {
    for (int finished = 0; finished < kWriters;) {
      std::memset(parties.At(owner, code), 0, 2);
      if (platform::DosPeekQueue(record.queueHandle, result, length, address, code, platform::kQueueWait, priority,
                                 record.semaphoreHandle) != 0) {
        ++failedCalls;
        return;
      }
      ++taken;
      const auto found = writerOf.find(parties.Word(owner, result));
      const int w = found == writerOf.end() ? -1 : found->second;
      if (parties.Word(owner, FarPtr{static_cast<std::uint16_t>(result.offset + 2), result.selector}) == kCopy) {
        if (queue::ReceiveCopy(own, length, destination) != kCopy) ++failedCalls;
        const auto* got = reinterpret_cast<const std::uint8_t*>(parties.At(owner, destination));
        const int w2 = got[0], c = got[1] | got[2] << 8;
        if (w2 != w) ++wrongWriter;
        if (w2 < kWriters && std::memcmp(got, CopyBytes(w2, c).data(), kCopySize) == 0)
          copies[w2].push_back(c);
        else
          ++wrongBytes;
        continue;
      }
      const std::uint16_t request = queue::ReadElement(own, length, address);
      const std::uint32_t a = parties.Long(owner, address);
      if (w < 0 || parties.Word(owner, length) != w || a >> 16 != std::uint32_t(0x100 + w)) {
        ++wrongWriter;
        continue;
      }
      if (request == kLast)
        ++finished;
      else if (request == kElement)
        elements[w].push_back(static_cast<int>(a & 0xFFFF));
      else
        ++failedCalls;
    }
  });

  for (int w = 0; w < kWriters; ++w) {
    Party& p = parties[1 + w];
    const FarPtr name = p.memory.PutText("LOAD");
    const FarPtr data = p.memory.Reserve(kCopySize);
    std::byte* bytes = parties.At(p, data);
    p.thread.Start([&, w, name, data, bytes] {
      const FarPtr mine = queue::OpenChannel({}, name, 0);
      if (mine.IsNull()) {
        ++failedCalls;
        return;
      }
      int sent = 0;
      for (int e = 0; e < kElementsEach; ++e) {
        if (queue::WriteElement(mine, 0, kElement, static_cast<std::uint16_t>(w), Address(w, e)) != 1) ++failedCalls;
        if (e % 10 == 9) {
          const auto b = CopyBytes(w, sent++);
          std::memcpy(bytes, b.data(), b.size());
          if (queue::SendCopy(mine, 0, kCopy, kCopySize, data) != 1) ++failedCalls;
        }
      }
      if (queue::WriteElement(mine, 0, kLast, static_cast<std::uint16_t>(w), Address(w, 0)) != 1) ++failedCalls;
      queue::CloseChannel(mine);
    });
  }
  for (int w = 0; w < kWriters; ++w) parties[1 + w].thread.Finish();
  owner.thread.Finish();

  EXPECT_EQ(failedCalls, 0);
  EXPECT_EQ(wrongWriter, 0);
  EXPECT_EQ(wrongBytes, 0);
  std::vector<int> allElements(kElementsEach), allCopies(kCopiesEach);
  std::iota(allElements.begin(), allElements.end(), 0);
  std::iota(allCopies.begin(), allCopies.end(), 0);
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(elements[w], allElements) << "writer " << w << ": each element once, in the order written";
    EXPECT_EQ(copies[w], allCopies) << "writer " << w;
  }
  EXPECT_EQ(owner.thread.Run([&] { return queue::ChannelEmpty(own); }), 1);

  owner.thread.Run([&] { queue::CloseChannel(own); });
  for (int i = 0; i <= kWriters; ++i) EXPECT_EQ(objects.SegmentsHeld(parties[i].proc), 0u) << "party " << i;
  EXPECT_FALSE(objects.QueueExists("\\QUEUES\\QOR\\LOAD.QUE"));
  EXPECT_EQ(parties.machine.Physical().Blocks(), blocksBefore) << "every given segment's memory released";
}

}  // namespace
