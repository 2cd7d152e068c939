// Channels between processes: creating and opening, elements and copies, the empty test.
#include "queue/channel.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>

#include "parties.h"
#include "platform/process_services.h"
#include "queue/elements.h"
#include "queue/identity.h"

namespace {

using platform::FarPtr;
using queue_testing::NameIn;
using queue_testing::Parties;
using queue_testing::Party;

class Channel : public ::testing::Test {
 protected:
  Parties parties{3};
  Party& owner = parties[0];
  Party& writer = parties[1];
  Party& third = parties[2];
  platform::KernelObjects& objects = parties.objects;

  FarPtr Create(Party& p, std::string_view name, FarPtr record = {}) {
    const FarPtr text = p.memory.PutText(name);
    return p.thread.Run([&] { return queue::OpenChannel(record, text, 1); });
  }
  FarPtr Open(Party& p, std::string_view name, FarPtr record = {}) {
    const FarPtr text = p.memory.PutText(name);
    return p.thread.Run([&] { return queue::OpenChannel(record, text, 0); });
  }
};

TEST_F(Channel, OneCreatesTwoOpenBothWriteAndTheOwnerReadsInOrder) {
  const FarPtr own = Create(owner, "ALPHA");
  ASSERT_FALSE(own.IsNull());
  const auto created = parties.Record(owner, own);
  EXPECT_EQ(created.allocated, 1);
  EXPECT_EQ(created.created, 1);
  EXPECT_EQ(created.ownerPid, owner.proc.Pid());
  EXPECT_EQ(NameIn(created), "\\QUEUES\\QOR\\ALPHA.QUE");
  EXPECT_TRUE(objects.QueueExists("\\QUEUES\\QOR\\ALPHA.QUE"));
  EXPECT_TRUE(objects.SemaphoreExists("\\SEM\\QOR\\ALPHA.SEM"));

  // An opener's own record: not allocated, and its created flag left as it was.
  const FarPtr writerRecord = writer.memory.Reserve(sizeof(queue::QueueChannel));
  std::memset(parties.At(writer, writerRecord), 0xFF, sizeof(queue::QueueChannel));
  parties.At(writer, writerRecord)[offsetof(queue::QueueChannel, created)] = std::byte{0x5A};
  EXPECT_EQ(Open(writer, "ALPHA", writerRecord), writerRecord);
  const auto opened = parties.Record(writer, writerRecord);
  EXPECT_EQ(opened.allocated, 0);
  EXPECT_EQ(opened.created, 0x5A);
  EXPECT_EQ(opened.ownerPid, owner.proc.Pid());
  EXPECT_EQ(NameIn(opened), "\\QUEUES\\QOR\\ALPHA.QUE");

  const FarPtr thirdRecord = Open(third, "ALPHA");
  ASSERT_FALSE(thirdRecord.IsNull());

  EXPECT_EQ(writer.thread.Run([&] { return queue::WriteElement(writerRecord, 0, 3, 11, 0x12345678); }), 1);
  EXPECT_EQ(third.thread.Run([&] { return queue::WriteElement(thirdRecord, 0, 4, 0, 0); }), 1);

  const FarPtr length = owner.memory.Reserve(2);
  const FarPtr address = owner.memory.Reserve(4);
  EXPECT_EQ(owner.thread.Run([&] { return queue::ReadElement(own, length, address); }), 3);
  EXPECT_EQ(parties.Word(owner, length), 11);
  EXPECT_EQ(parties.Long(owner, address), 0x12345678u);
  EXPECT_EQ(owner.thread.Run([&] { return queue::ReadElement(own, length, address); }), 4);
  EXPECT_EQ(parties.Word(owner, length), 0);

  for (Party* p : {&writer, &third}) {
    const FarPtr record = p == &writer ? writerRecord : thirdRecord;
    p->thread.Run([&] { queue::CloseChannel(record); });
    EXPECT_EQ(objects.QueueHandles(p->proc), 0u);
    EXPECT_EQ(objects.SemaphoreHandles(p->proc), 0u);
    EXPECT_EQ(objects.SegmentsHeld(p->proc), 0u) << "the record OpenChannel allocated is freed";
  }
  EXPECT_TRUE(objects.QueueExists("\\QUEUES\\QOR\\ALPHA.QUE")) << "openers closing leave the owner's queue";
  owner.thread.Run([&] { queue::CloseChannel(own); });
  EXPECT_FALSE(objects.QueueExists("\\QUEUES\\QOR\\ALPHA.QUE"));
  EXPECT_FALSE(objects.SemaphoreExists("\\SEM\\QOR\\ALPHA.SEM"));
  EXPECT_EQ(objects.SegmentsHeld(owner.proc), 0u);
}

TEST_F(Channel, AReadSleepsUntilAnElementArrives) {
  const FarPtr own = Create(owner, "WAIT");
  const FarPtr theirs = Open(writer, "WAIT");
  const FarPtr length = owner.memory.Reserve(2);
  const FarPtr address = owner.memory.Reserve(4);
  std::uint16_t request = 0;
  owner.thread.Start([&] { request = queue::ReadElement(own, length, address); });
  objects.WaitUntilWaiting(owner.thread.Id());
  EXPECT_FALSE(owner.thread.Done());

  EXPECT_EQ(writer.thread.Run([&] { return queue::WriteElement(theirs, 0, 9, 2, 0xCAFE); }), 1);
  owner.thread.Finish();
  EXPECT_EQ(request, 9);
  EXPECT_EQ(parties.Long(owner, address), 0xCAFEu);
}

TEST_F(Channel, ACopyOf100BytesArrivesWithItsRequestCodeAndItsSegmentIsFreed) {
  const FarPtr own = Create(owner, "COPY");
  const FarPtr theirs = Open(writer, "COPY");
  std::array<std::uint8_t, 100> data;
  std::iota(data.begin(), data.end(), std::uint8_t{0x20});
  const FarPtr source = writer.memory.Put(data);

  EXPECT_EQ(writer.thread.Run([&] { return queue::SendCopy(theirs, 0, 7, 100, source); }), 1);
  EXPECT_EQ(objects.SegmentsHeld(writer.proc), 1u) << "only the writer's record: its own selector is freed";
  EXPECT_EQ(objects.SegmentsHeld(owner.proc), 2u) << "the owner's record and the given segment";

  const FarPtr length = owner.memory.Reserve(2);
  const FarPtr destination = owner.memory.Reserve(100);
  EXPECT_EQ(owner.thread.Run([&] { return queue::ReceiveCopy(own, length, destination); }), 7);
  EXPECT_EQ(parties.Word(owner, length), 100);
  EXPECT_EQ(std::memcmp(parties.At(owner, destination), data.data(), data.size()), 0);
  EXPECT_EQ(objects.SegmentsHeld(owner.proc), 1u) << "the given segment is freed once copied out";
}

// The owner's own selector is what DosGiveSeg hands back when the owner gives to
// itself: the element names it, and it stays allocated until ReceiveCopy frees it.
TEST_F(Channel, ACopyTheOwnerSendsToItsOwnChannelArrives) {
  const FarPtr own = Create(owner, "SELF");
  const FarPtr source = owner.memory.PutText("to myself");
  EXPECT_EQ(owner.thread.Run([&] { return queue::SendCopy(own, 0, 7, 10, source); }), 1);
  EXPECT_EQ(objects.SegmentsHeld(owner.proc), 2u) << "the record and the copy's segment";

  const FarPtr length = owner.memory.Reserve(2);
  const FarPtr destination = owner.memory.Reserve(10);
  EXPECT_EQ(owner.thread.Run([&] { return queue::ReceiveCopy(own, length, destination); }), 7);
  EXPECT_EQ(parties.Word(owner, length), 10);
  EXPECT_STREQ(reinterpret_cast<const char*>(parties.At(owner, destination)), "to myself");
  EXPECT_EQ(objects.SegmentsHeld(owner.proc), 1u) << "the copy's segment is freed once copied out";
}

// The element address as it lies in the queue, word by word: a round trip alone would
// not tell a swap made at both ends.
TEST_F(Channel, ACopysElementHoldsTheOwnersSelectorInItsLowWordAndZeroInItsHigh) {
  const FarPtr own = Create(owner, "WORDS");
  const FarPtr theirs = Open(writer, "WORDS");
  const FarPtr length = owner.memory.Reserve(2);
  const FarPtr address = owner.memory.Reserve(4);
  struct Sender {
    const char* name;
    Party& party;
    FarPtr record;
  };
  const Sender senders[] = {{"another process", writer, theirs}, {"the owner itself", owner, own}};
  for (const Sender& s : senders) {
    const FarPtr source = s.party.memory.PutText("as it lies");
    ASSERT_EQ(s.party.thread.Run([&] { return queue::SendCopy(s.record, 0, 7, 11, source); }), 1) << s.name;
    ASSERT_EQ(owner.thread.Run([&] { return queue::ReadElement(own, length, address); }), 7) << s.name;
    const std::uint16_t low = parties.Word(owner, address);
    EXPECT_EQ(parties.Word(owner, FarPtr{static_cast<std::uint16_t>(address.offset + 2), address.selector}), 0)
        << s.name;
    ASSERT_NE(low, 0) << s.name;
    EXPECT_STREQ(reinterpret_cast<const char*>(parties.machine.Bytes(low, &owner.proc).data()), "as it lies")
        << s.name << ": the low word is the owner's selector of the copy";
    EXPECT_EQ(owner.thread.Run([&] { return platform::DosFreeSeg(low); }), 0) << s.name;
  }

  // The other end: an element laid out that way by hand is what ReceiveCopy takes.
  const FarPtr selectors = writer.memory.Reserve(4);
  const FarPtr ownSelector = selectors, given{static_cast<std::uint16_t>(selectors.offset + 2), selectors.selector};
  ASSERT_EQ(writer.thread.Run([&] { return platform::DosAllocSeg(5, ownSelector, platform::kSegGiveable); }), 0);
  std::memcpy(parties.machine.Bytes(parties.Word(writer, ownSelector), &writer.proc).data(), "hand", 5);
  ASSERT_EQ(writer.thread.Run(
                [&] { return platform::DosGiveSeg(parties.Word(writer, ownSelector), owner.proc.Pid(), given); }),
            0);
  const std::uint32_t element = parties.Word(writer, given);  // high word 0
  ASSERT_EQ(writer.thread.Run([&] { return queue::WriteElement(theirs, 0, 9, 5, element); }), 1);
  const FarPtr destination = owner.memory.Reserve(5);
  EXPECT_EQ(owner.thread.Run([&] { return queue::ReceiveCopy(own, length, destination); }), 9);
  EXPECT_STREQ(reinterpret_cast<const char*>(parties.At(owner, destination)), "hand");
}

TEST_F(Channel, ChannelEmptyIsOneOnlyForAnEmptyQueueOfItsOwner) {
  const FarPtr own = Create(owner, "EMPTY");
  const FarPtr theirs = Open(writer, "EMPTY");
  auto empty = [&] { return owner.thread.Run([&] { return queue::ChannelEmpty(own); }); };
  auto peek = [&] { return owner.thread.Run([&] { return queue::PeekChannel(own); }); };

  EXPECT_EQ(empty(), 1);
  EXPECT_EQ(peek(), platform::dos::kErrorQueEmpty);
  writer.thread.Run([&] { queue::WriteElement(theirs, 0, 1, 0, 0); });
  EXPECT_EQ(empty(), 0);
  EXPECT_EQ(peek(), platform::dos::kNoError);
  EXPECT_EQ(empty(), 0) << "a peek leaves the element where it was";
  EXPECT_EQ(writer.thread.Run([&] { return queue::ChannelEmpty(theirs); }), 0)
      << "an opener may not peek: an error, which reads as not empty";
  EXPECT_EQ(writer.thread.Run([&] { return queue::PeekChannel(theirs); }), platform::dos::kErrorQueProcNotOwned);

  const FarPtr length = owner.memory.Reserve(2);
  const FarPtr address = owner.memory.Reserve(4);
  owner.thread.Run([&] { queue::ReadElement(own, length, address); });
  EXPECT_EQ(empty(), 1);
}

TEST_F(Channel, AfterTheOwnerClosesWritesFailAndTheNameCanBeCreatedAgain) {
  const FarPtr own = Create(owner, "GONE");
  const FarPtr theirs = Open(writer, "GONE");
  owner.thread.Run([&] { queue::CloseChannel(own); });
  EXPECT_EQ(writer.thread.Run([&] { return queue::WriteElement(theirs, 0, 1, 0, 0); }), 0);
  writer.thread.Run([&] { queue::CloseChannel(theirs); });

  const FarPtr again = Create(third, "GONE");
  ASSERT_FALSE(again.IsNull());
  EXPECT_EQ(parties.Record(third, again).ownerPid, third.proc.Pid());
}

TEST_F(Channel, OwnIdsAreTheCallersWithAHighWordOfZero) {
  const auto [pid, tid] = writer.thread.Run([] { return std::pair{queue::OwnProcessId(), queue::OwnThreadId()}; });
  EXPECT_EQ(pid, writer.proc.Pid());
  EXPECT_EQ(tid, writer.thread.Id());
}

}  // namespace
