// Channel calls that fail, and what they leave behind: no queue, semaphore or handle of
// theirs, no segment, and a caller's record still the caller's.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "parties.h"
#include "platform/cpu.h"
#include "platform/process_services.h"
#include "queue/channel.h"
#include "queue/elements.h"

namespace {

using platform::FarPtr;
using queue_testing::Parties;
using queue_testing::Party;

constexpr const char* kQueue = "\\QUEUES\\QOR\\X.QUE";
constexpr const char* kSemaphore = "\\SEM\\QOR\\X.SEM";

// What stands before the call, made by another process directly through the services.
enum class Before { Nothing, Queue, Semaphore };

struct OpenFailure {
  const char* what;
  std::uint16_t create;
  Before before;
};
void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.what; }

// The record the caller passes: none, so that the channel allocates its own, or one of its own.
enum class Record { Null, Callers };
void PrintTo(Record r, std::ostream* os) { *os << (r == Record::Callers ? "CallersRecord" : "NullRecord"); }

class OpenChannelFailure : public ::testing::TestWithParam<std::tuple<OpenFailure, Record>> {
 protected:
  Parties parties{2};
  Party& caller = parties[0];
  Party& other = parties[1];
  platform::KernelObjects& objects = parties.objects;
};

TEST_P(OpenChannelFailure, AnswersNullAndLeavesNothingOfItsOwn) {
  const auto [failure, given] = GetParam();
  const bool callerRecord = given == Record::Callers;
  const FarPtr handle = other.memory.Reserve(4);
  if (failure.before == Before::Queue) {
    const FarPtr name = other.memory.PutText(kQueue);
    ASSERT_EQ(other.thread.Run([&] { return platform::DosCreateQueue(handle, platform::kQueueFifo, name); }), 0);
  }
  if (failure.before == Before::Semaphore) {
    const FarPtr name = other.memory.PutText(kSemaphore);
    ASSERT_EQ(other.thread.Run([&] { return platform::DosCreateSem(1, handle, name); }), 0);
  }

  // A caller's record from DosAllocSeg, so that freeing it by mistake would show.
  FarPtr record{};
  if (callerRecord) {
    const FarPtr selector = caller.memory.Reserve(2);
    ASSERT_EQ(caller.thread.Run([&] { return platform::DosAllocSeg(sizeof(queue::QueueChannel), selector, 0); }), 0);
    record = FarPtr{0, parties.Word(caller, selector)};
    std::memset(parties.At(caller, record), 0xFF, sizeof(queue::QueueChannel));  // not zero, as a caller's may be
  }
  const std::size_t heldBefore = objects.SegmentsHeld(caller.proc);
  const FarPtr name = caller.memory.PutText("X");

  EXPECT_TRUE(caller.thread.Run([&] { return queue::OpenChannel(record, name, failure.create); }).IsNull());

  EXPECT_EQ(objects.QueueHandles(caller.proc), 0u);
  EXPECT_EQ(objects.SemaphoreHandles(caller.proc), 0u);
  EXPECT_EQ(objects.SegmentsHeld(caller.proc), heldBefore) << "an allocated record freed, a caller's kept";
  EXPECT_EQ(objects.QueueExists(kQueue), failure.before == Before::Queue);
  EXPECT_EQ(objects.SemaphoreExists(kSemaphore), failure.before == Before::Semaphore);
  if (callerRecord) {
    EXPECT_EQ(parties.Record(caller, record).allocated, 0);
    EXPECT_EQ(caller.thread.Run([&] { return platform::DosFreeSeg(record.selector); }), 0) << "still the caller's";
  }
}

INSTANTIATE_TEST_SUITE_P(
    , OpenChannelFailure,
    ::testing::Combine(::testing::Values(OpenFailure{"CreateWhereTheSemaphoreExists", 1, Before::Semaphore},
                                         OpenFailure{"CreateWhereTheQueueExists", 1, Before::Queue},
                                         OpenFailure{"OpenWhereNothingExists", 0, Before::Nothing},
                                         OpenFailure{"OpenWhereOnlyTheQueueExists", 0, Before::Queue},
                                         OpenFailure{"OpenWhereOnlyTheSemaphoreExists", 0, Before::Semaphore}),
                       ::testing::Values(Record::Null, Record::Callers)),
    [](const auto& testCase) {
      return std::string(std::get<0>(testCase.param).what) + "_" +
             ::testing::PrintToString(std::get<1>(testCase.param));
    });

struct NameCase {
  const char* what;
  std::string name;
  bool atSegmentEnd = false;  // placed against the end of its segment, without its NUL
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }

class ChannelName : public ::testing::TestWithParam<NameCase> {
 protected:
  Parties parties{1};
  Party& caller = parties[0];
};

TEST_P(ChannelName, ThatDoesNotFitIsRefusedBeforeAnyKernelCall) {
  const NameCase& c = GetParam();
  FarPtr name{};
  if (c.atSegmentEnd) {
    name = caller.memory.PutAtEnd({reinterpret_cast<const std::uint8_t*>(c.name.data()), c.name.size()});
  } else if (c.what != std::string("NullPointer")) {
    name = caller.memory.PutText(c.name);
  }
  for (const std::uint16_t create : {0, 1}) {
    parties.objects.ClearCallLog();
    EXPECT_TRUE(caller.thread.Run([&] { return queue::OpenChannel({}, name, create); }).IsNull());
    EXPECT_TRUE(parties.objects.CallLog().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(, ChannelName,
                         ::testing::Values(NameCase{"Empty", ""}, NameCase{"NullPointer", ""},
                                           NameCase{"Of184Characters", std::string(184, 'N')},
                                           NameCase{"UnterminatedInItsSegment", "ABC", true}),
                         [](const auto& testCase) { return std::string(testCase.param.what); });

TEST(ChannelNameLimit, ANameOf183CharactersFillsTheRecordsQueueName) {
  Parties parties{1};
  Party& caller = parties[0];
  const std::string name(183, 'N');
  const FarPtr text = caller.memory.PutText(name);
  const FarPtr record = caller.thread.Run([&] { return queue::OpenChannel({}, text, 1); });
  ASSERT_FALSE(record.IsNull());
  const std::string full = "\\QUEUES\\QOR\\" + name + ".QUE";
  EXPECT_EQ(full.size(), 199u);
  EXPECT_EQ(queue_testing::NameIn(parties.Record(caller, record)), full);
  EXPECT_TRUE(parties.objects.SemaphoreExists("\\SEM\\QOR\\" + name + ".SEM"));
}

// Two processes with a channel between them.
class Failing : public ::testing::Test {
 protected:
  Parties parties{2};
  Party& owner = parties[0];
  Party& writer = parties[1];
  platform::KernelObjects& objects = parties.objects;
  FarPtr own, theirs;

  void SetUp() override {
    const FarPtr ownName = owner.memory.PutText("F");
    own = owner.thread.Run([&] { return queue::OpenChannel({}, ownName, 1); });
    const FarPtr theirName = writer.memory.PutText("F");
    theirs = writer.thread.Run([&] { return queue::OpenChannel({}, theirName, 0); });
    ASSERT_FALSE(own.IsNull());
    ASSERT_FALSE(theirs.IsNull());
  }

  // Fills a process's LDT, from the test's side, so that no segment can be allocated in it.
  std::vector<std::uint16_t> Fill(platform::Process& p) {
    std::vector<std::uint16_t> taken;
    while (const std::uint16_t sel = parties.machine.AllocSegment({.size = 1, .dpl = 3, .rpl = 3, .ldt = &p}))
      taken.push_back(sel);
    return taken;
  }
  void Release(platform::Process& p, const std::vector<std::uint16_t>& taken) {
    for (std::uint16_t sel : taken) parties.machine.FreeSegment(sel, &p);
  }
};

TEST_F(Failing, SendCopyThatCannotAllocateOrGiveLeavesNoSegment) {
  const FarPtr data = writer.memory.PutText("payload");
  for (Party* full : {&writer, &owner}) {
    SCOPED_TRACE(full == &writer ? "the writer's table is full" : "the owner's table is full");
    const std::size_t writerHeld = objects.SegmentsHeld(writer.proc);
    const std::size_t ownerHeld = objects.SegmentsHeld(owner.proc);
    const auto taken = Fill(full->proc);
    EXPECT_EQ(writer.thread.Run([&] { return queue::SendCopy(theirs, 0, 7, 8, data); }), 0);
    Release(full->proc, taken);
    EXPECT_EQ(objects.SegmentsHeld(writer.proc), writerHeld);
    EXPECT_EQ(objects.SegmentsHeld(owner.proc), ownerHeld);
    EXPECT_EQ(owner.thread.Run([&] { return queue::ChannelEmpty(own); }), 1) << "nothing written";
  }
}

TEST_F(Failing, AnOwnersCopyToItsOwnChannelThatCannotBeWrittenLeavesNoSegment) {
  const FarPtr record = owner.memory.Reserve(sizeof(queue::QueueChannel));
  const FarPtr name = owner.memory.PutText("G");
  ASSERT_EQ(owner.thread.Run([&] { return queue::OpenChannel(record, name, 1); }), record);
  owner.thread.Run([&] { queue::CloseChannel(record); });  // the record still names the owner
  const std::size_t held = objects.SegmentsHeld(owner.proc);
  const FarPtr data = owner.memory.PutText("lost");
  EXPECT_EQ(owner.thread.Run([&] { return queue::SendCopy(record, 0, 7, 5, data); }), 0);
  EXPECT_EQ(objects.SegmentsHeld(owner.proc), held);
}

TEST_F(Failing, ReceiveCopyWhoseReadFailsCopiesAndFreesNothing) {
  const FarPtr data = writer.memory.PutText("abc");
  ASSERT_EQ(writer.thread.Run([&] { return queue::SendCopy(theirs, 0, 7, 4, data); }), 1);
  const FarPtr length = writer.memory.Reserve(2);
  const FarPtr destination = writer.memory.Reserve(4);
  // A segment of the writer's own that a read taken as done could be made to copy from
  // and free: the stack below the caller holds its selector, as an earlier call may
  // have left it where ReceiveCopy keeps the element address.
  const FarPtr selector = writer.memory.Reserve(2);
  ASSERT_EQ(writer.thread.Run([&] { return platform::DosAllocSeg(16, selector, 0); }), 0);
  const std::uint16_t stale = parties.Word(writer, selector);
  std::memset(parties.machine.Bytes(stale, &writer.proc).data(), 'S', 16);
  struct Case {
    const char* name;
    std::uint16_t length;  // as the caller left it
  };
  const Case cases[] = {{"a length beyond any segment", 0xEEEE}, {"a short length", 4}};
  for (const Case& c : cases) {
    std::memset(parties.At(writer, destination), 0xEE, 4);
    std::memcpy(parties.At(writer, length), &c.length, 2);
    const std::size_t writerHeld = objects.SegmentsHeld(writer.proc);
    objects.ClearCallLog();

    // The writer does not own the queue, so its read fails.
    EXPECT_EQ(writer.thread.Run([&] {
      const platform::Cpu& cpu = platform::ThisCpu();
      const auto stack = parties.machine.Bytes(cpu.stackSelector);
      for (std::uint16_t at = cpu.sp - 64; at < cpu.sp; at += 2) std::memcpy(stack.data() + at, &stale, 2);
      return queue::ReceiveCopy(theirs, length, destination);
    }),
              0)
        << c.name;
    EXPECT_EQ(parties.Long(writer, destination), 0xEEEEEEEEu) << c.name;
    EXPECT_EQ(parties.Word(writer, length), c.length) << c.name;
    for (const auto& call : objects.CallLog()) EXPECT_NE(call.call, platform::DosCall::FreeSeg) << c.name;
    EXPECT_EQ(objects.SegmentsHeld(writer.proc), writerHeld) << c.name;
    EXPECT_EQ(objects.SegmentsHeld(owner.proc), 2u) << c.name << ": the element's segment stays with the owner";
  }
}

TEST_F(Failing, ReceiveCopyOfAnElementThatIsNoCopyNeitherCopiesNorFrees) {
  ASSERT_EQ(writer.thread.Run([&] { return queue::WriteElement(theirs, 0, 7, 100, 0); }), 1);
  const FarPtr length = owner.memory.Reserve(2);
  const FarPtr destination = owner.memory.Reserve(100);
  std::memset(parties.At(owner, destination), 0xEE, 100);
  objects.ClearCallLog();
  EXPECT_EQ(owner.thread.Run([&] { return queue::ReceiveCopy(own, length, destination); }), 0);
  EXPECT_EQ(parties.Long(owner, destination), 0xEEEEEEEEu);
  for (const auto& call : objects.CallLog()) EXPECT_NE(call.call, platform::DosCall::FreeSeg);
}

TEST_F(Failing, ACallersRecordIsNeverFreedByClose) {
  const FarPtr selector = writer.memory.Reserve(2);
  ASSERT_EQ(writer.thread.Run([&] { return platform::DosAllocSeg(sizeof(queue::QueueChannel), selector, 0); }), 0);
  const FarPtr record{0, parties.Word(writer, selector)};
  // Left over from an earlier use: the flag that would have close free the record.
  parties.At(writer, record)[offsetof(queue::QueueChannel, allocated)] = std::byte{1};
  const FarPtr name = writer.memory.PutText("F");
  ASSERT_EQ(writer.thread.Run([&] { return queue::OpenChannel(record, name, 0); }), record);
  writer.thread.Run([&] { queue::CloseChannel(record); });
  EXPECT_EQ(writer.thread.Run([&] { return platform::DosFreeSeg(record.selector); }), 0) << "still the caller's";
}

}  // namespace
