// The kit's calls as a calling driver's test makes them, through qordd/kit.h alone:
// what each refuses, a submission at interrupt time, a huge object's data block across
// its selectors, the decoded record, and a stop the stand-in judges.
#include "qordd/kit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/deadline.h"

namespace {

using ::testing::HasSubstr;

// Each case opens a machine of its own and closes it, whatever the case found.
struct Kit {
  // Stays null until the open has put a kit here, so the destructor has nothing to close when the
  // open left none.
  qordd_kit* kit = nullptr;
  // The checks here are EXPECT and not ASSERT because gtest's ASSERT macros return from the
  // function they stand in, which a constructor does not allow. After a failed open the test body
  // therefore still runs.
  explicit Kit(std::uint64_t memory = 0) {
    qordd_kit_options o;
    qordd_kit_default_options(&o);
    // A memory of 0 means the default size set just above. The misuse table relies on this, as
    // most of its cases leave their memory at 0.
    if (memory != 0) o.memory_size = memory;
    EXPECT_EQ(qordd_kit_open(&o, &kit), QORDD_KIT_OK) << qordd_kit_error_text();
  }
  // Closing here also covers a test that an ASSERT leaves early, and it makes a failed close count
  // against the test that owned the machine.
  ~Kit() {
    if (kit != nullptr) {
      EXPECT_EQ(qordd_kit_close(kit), QORDD_KIT_OK) << qordd_kit_error_text();
    }
  }
  // Answers the null far pointer 0000:0000 when the kit refuses the segment, after noting the
  // failure.
  qordd_far_ptr Segment(std::uint32_t size, int access = QORDD_KIT_WRITABLE) {
    qordd_far_ptr at{};
    EXPECT_EQ(qordd_kit_segment(kit, size, access, &at), QORDD_KIT_OK) << qordd_kit_error_text();
    return at;
  }
  // Asks for sizeof(T) bytes, so the whole object has to lie inside the segment that `at` names.
  // What a test writes through the answer is what the driver then finds at the far pointer, and
  // the driver's status is read back the same way.
  template <typename T>
  T* Host(qordd_far_ptr at) {
    void* host = nullptr;
    EXPECT_EQ(qordd_kit_host(kit, at, sizeof(T), &host), QORDD_KIT_OK) << qordd_kit_error_text();
    return static_cast<T*>(host);
  }
};

// The probe a calling driver builds in one segment: its block, a probe text, a short
// product identification and its SubmitStatus.
struct SmallProbe {
  // The block stands first, so the segment's own far pointer is also the block's. The other
  // members are reached by their offsetof, which keeps the far pointers right if a member changes
  // size.
  qordd_probe_block block;
  qordd_submit_status status;
  char text[24];
  char product[12];
};

// The selector stays as it is and the sum is cut to 16 bits. An offset of FFF0 plus 0x20 gives
// 0010 in the same segment, not the next selector, so a place in a later segment of a huge object
// needs its selector worked out separately.
qordd_far_ptr At(qordd_far_ptr segment, std::size_t offset) {
  return qordd_far(segment.selector, static_cast<std::uint16_t>(segment.offset + offset));
}

// The probe put into a new segment of `k`; answers its far pointer.
qordd_far_ptr PutSmallProbe(Kit& k, const char* text) {
  // The segment is exactly as long as the struct, so its limit falls on the last byte of
  // `product`.
  const qordd_far_ptr segment = k.Segment(sizeof(SmallProbe));
  SmallProbe* p = k.Host<SmallProbe>(segment);
  // A text longer than 23 characters is cut to leave room for its terminating zero; the longest
  // one used here has 20.
  std::snprintf(p->text, sizeof p->text, "%s", text);
  std::snprintf(p->product, sizeof p->product, "%sKIT", QORDD_EYE_PRODUCT_ID_SHORT);
  // The driver follows far pointers, so the block gets selector and offset, never the host address
  // `p`. Fields not set here keep what the new segment holds.
  p->block.probe_text = At(segment, offsetof(SmallProbe, text));
  p->block.product_id = At(segment, offsetof(SmallProbe, product));
  return segment;
}

// Lays the argument struct out as the plain words that qordd_kit_call takes. The copy fits as long
// as the struct is no larger than QORDD_REPORT_ARGUMENT_WORDS words. Callers keep the vector in a
// variable so that its data() is still there during the call.
std::vector<std::uint16_t> Words(qordd_far_ptr probe, qordd_far_ptr status, std::uint32_t number = 1) {
  const qordd_report_arguments a = qordd_submit_arguments(number, probe, status);
  std::vector<std::uint16_t> words(QORDD_REPORT_ARGUMENT_WORDS);
  std::memcpy(words.data(), &a, sizeof a);
  return words;
}

// The data of the first entry of `key` in a record.
std::vector<std::uint8_t> EntryData(const qordd_kit_read& read, std::uint32_t key) {
  // Copies the four bytes out instead of casting the address, because an entry can begin at any
  // byte of the record.
  auto get32 = [&](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, read.record + at, sizeof v);
    return v;
  };
  // An entry is a 32-bit length, a 32-bit key and then the data, and the length counts those first
  // 8 bytes. A 17-byte text thus has length 25, and the next entry begins 25 bytes on. A length
  // below 8 ends the walk; a length of 0 would otherwise keep it at the same place for good.
  for (std::size_t at = 0; at + 8 <= read.length && get32(at) >= 8;) {
    const std::uint32_t length = get32(at);
    if (get32(at + 4) == key) return {read.record + at + 8, read.record + at + length};
    at += length;
  }
  // A key that is not in the record answers empty, and so does an entry of length 8, which has no
  // data.
  return {};
}

// --- Every call's misuse ---

struct Misuse {
  // Becomes part of the gtest test name, so it has to be unique in the table and made of letters,
  // digits and underscores.
  const char* name;
  qordd_kit_error expected;
  // Empty in the cases that expect QORDD_KIT_OK; for those the test compares the error text with
  // "" directly.
  const char* text;  // in the line, after the call's name
  // Gets the test's open kit and a 16-byte writable segment. The offsets and lengths in the table
  // are counted against those 16 bytes.
  std::function<qordd_kit_error(qordd_kit* kit, qordd_far_ptr segment)> call;
  std::uint64_t memory = 0;  // the machine's, when not the default
};
// gtest finds this by argument-dependent lookup and prints the case's name in its messages, where
// it would otherwise print the struct's raw bytes.
void PrintTo(const Misuse& m, std::ostream* os) { *os << m.name; }

// Starts from the defaults, so the one field a case changes is what the open's answer depends on.
qordd_kit_options With(std::function<void(qordd_kit_options&)> change) {
  qordd_kit_options o;
  qordd_kit_default_options(&o);
  change(o);
  return o;
}

// Closes a kit that did open, so a case that expects success leaves no machine behind. When the
// open leaves `kit` null no further kit call is made, and the error text the test reads next is
// still the open's.
qordd_kit_error OpenWith(std::function<void(qordd_kit_options&)> change) {
  const qordd_kit_options o = With(std::move(change));
  qordd_kit* kit = nullptr;
  const qordd_kit_error e = qordd_kit_open(&o, &kit);
  if (kit != nullptr) qordd_kit_close(kit);
  return e;
}

// Index 511 of a descriptor table, with the low three bits clear as in a well-formed selector. The
// case that uses it needs the kit not to have given this selector out.
const qordd_far_ptr kNoSegment = qordd_far(0x0FF8, 0);
// Serves both as argument words and as bytes to store. The store of 65537 bytes also names this
// 14-byte array, so that case holds only if the length is refused before the bytes are read.
const std::uint16_t kWords[QORDD_REPORT_ARGUMENT_WORDS] = {};

// The memory cases sit 1 KiB outside the range: (4 << 20) - 1024 is 4193280 and (4096 << 20) +
// 1024 is 4294968320. The second needs the ull suffix, since 4096 << 20 is 2 to the 32nd and does
// not fit 32 bits. The part-KiB case uses 8 MiB plus 1 byte, well inside the range, so that only
// the odd byte is at fault.
const Misuse kMisuses[] = {
    {"DefaultOptionsWithoutOptions", QORDD_KIT_BAD_ARGUMENT, "qordd_kit_default_options: no options",
     [](qordd_kit*, qordd_far_ptr) { return qordd_kit_default_options(nullptr); }},
    {"OpenWithoutAPlaceForTheKit", QORDD_KIT_BAD_ARGUMENT, "qordd_kit_open: nowhere to put the kit",
     [](qordd_kit*, qordd_far_ptr) { return qordd_kit_open(nullptr, nullptr); }},
    {"OpenWithMemoryBelow4MiB", QORDD_KIT_BAD_ARGUMENT, "memory_size 4193280 is not 4 MiB to 4 GiB",
     [](qordd_kit*, qordd_far_ptr) { return OpenWith([](auto& o) { o.memory_size = (4u << 20) - 1024; }); }},
    {"OpenWithMemoryAbove4GiB", QORDD_KIT_BAD_ARGUMENT, "memory_size 4294968320 is not",
     [](qordd_kit*, qordd_far_ptr) { return OpenWith([](auto& o) { o.memory_size = (4096ull << 20) + 1024; }); }},
    {"OpenWithMemoryOfPartKiB", QORDD_KIT_BAD_ARGUMENT, "in whole KiB",
     [](qordd_kit*, qordd_far_ptr) { return OpenWith([](auto& o) { o.memory_size = (8u << 20) + 1; }); }},
    {"OpenWithAReadCountOf0", QORDD_KIT_BAD_ARGUMENT, "read_count 0 is not 1 to 65535",
     [](qordd_kit*, qordd_far_ptr) { return OpenWith([](auto& o) { o.read_count = 0; }); }},
    {"OpenWithAnUnknownClock", QORDD_KIT_BAD_ARGUMENT, "clock 7 is neither",
     [](qordd_kit*, qordd_far_ptr) { return OpenWith([](auto& o) { o.clock = 7; }); }},
    {"OpenWithMonth13", QORDD_KIT_BAD_ARGUMENT, "the fixed time is no date and time",
     [](qordd_kit*, qordd_far_ptr) { return OpenWith([](auto& o) { o.fixed.month = 13; }); }},
    {"OpenWithTheHostsClockTakesNoFixedTime", QORDD_KIT_OK, "",
     [](qordd_kit*, qordd_far_ptr) {
       // The same month 13 is refused in the case before, where the clock is left at its default.
       // Here the host's clock is chosen, and the fixed time must not be judged at all.
       return OpenWith([](auto& o) {
         o.clock = QORDD_KIT_CLOCK_HOST;
         o.fixed.month = 13;
       });
     }},
    {"CloseNoKit", QORDD_KIT_NO_KIT, "qordd_kit_close: no kit",
     [](qordd_kit*, qordd_far_ptr) { return qordd_kit_close(nullptr); }},
    {"SegmentNoKit", QORDD_KIT_NO_KIT, "qordd_kit_segment: no kit",
     [](qordd_kit*, qordd_far_ptr) {
       qordd_far_ptr at;
       return qordd_kit_segment(nullptr, 16, QORDD_KIT_WRITABLE, &at);
     }},
    {"SegmentOf0Bytes", QORDD_KIT_BAD_ARGUMENT, "size 0 is not 1 to 65536",
     [](qordd_kit* kit, qordd_far_ptr) {
       qordd_far_ptr at;
       return qordd_kit_segment(kit, 0, QORDD_KIT_WRITABLE, &at);
     }},
    {"SegmentOf65537Bytes", QORDD_KIT_BAD_ARGUMENT, "size 65537 is not 1 to 65536",
     [](qordd_kit* kit, qordd_far_ptr) {
       // One byte more than a 16-bit offset can reach, as 0000 to FFFF are 65536 bytes.
       qordd_far_ptr at;
       return qordd_kit_segment(kit, 65537, QORDD_KIT_WRITABLE, &at);
     }},
    {"SegmentOfAnUnknownAccess", QORDD_KIT_BAD_ARGUMENT, "access 9 is neither",
     [](qordd_kit* kit, qordd_far_ptr) {
       qordd_far_ptr at;
       return qordd_kit_segment(kit, 16, 9, &at);
     }},
    {"SegmentWithoutAPlaceForItsPointer", QORDD_KIT_BAD_ARGUMENT, "nowhere to put the far pointer",
     [](qordd_kit* kit, qordd_far_ptr) { return qordd_kit_segment(kit, 16, QORDD_KIT_WRITABLE, nullptr); }},
    {"SegmentsPastTheMachinesMemory", QORDD_KIT_NO_MEMORY, "no room left in the machine for a segment of 65536",
     [](qordd_kit* kit, qordd_far_ptr) {
       qordd_far_ptr at;
       qordd_kit_error e = QORDD_KIT_OK;
       // This case's machine has 4 MiB, which is 64 segments of 65536 bytes, and the test already
       // holds a segment of 16. All 64 therefore cannot fit, and the loop ends by its last turn at
       // the latest. It stops at the first refusal, so the error text is that call's.
       for (int i = 0; i < 64 && e == QORDD_KIT_OK; ++i) e = qordd_kit_segment(kit, 65536, QORDD_KIT_WRITABLE, &at);
       return e;
     },
     4u << 20},
    {"HugeOf0Segments", QORDD_KIT_BAD_ARGUMENT, "segments 0 is not 1 to 64",
     [](qordd_kit* kit, qordd_far_ptr) {
       qordd_far_ptr at;
       return qordd_kit_huge(kit, 0, &at);
     }},
    {"HugeOf65Segments", QORDD_KIT_BAD_ARGUMENT, "segments 65 is not 1 to 64",
     [](qordd_kit* kit, qordd_far_ptr) {
       qordd_far_ptr at;
       return qordd_kit_huge(kit, 65, &at);
     }},
    {"HugeWithoutAPlaceForItsPointer", QORDD_KIT_BAD_ARGUMENT, "nowhere to put the far pointer",
     [](qordd_kit* kit, qordd_far_ptr) { return qordd_kit_huge(kit, 2, nullptr); }},
    {"HostOfASelectorNotTheKits", QORDD_KIT_BAD_FAR_POINTER, "far pointer 0FF8:0000: selector 0FF8 names no segment",
     [](qordd_kit* kit, qordd_far_ptr) {
       void* host;
       return qordd_kit_host(kit, kNoSegment, 1, &host);
     }},
    {"HostOfANullPointer", QORDD_KIT_BAD_FAR_POINTER, "far pointer 0000:0000",
     [](qordd_kit* kit, qordd_far_ptr) {
       void* host;
       return qordd_kit_host(kit, qordd_far(0, 0), 1, &host);
     }},
    {"HostOfARangeOneBytePastTheLimit", QORDD_KIT_PAST_LIMIT, "9 bytes at ",
     [](qordd_kit* kit, qordd_far_ptr segment) {
       void* host;
       // 8 + 9 is 17, one byte more than the test's segment of 16 holds.
       return qordd_kit_host(kit, At(segment, 8), 9, &host);
     }},
    {"HostOfARangeEndingAtTheLimit", QORDD_KIT_OK, "",
     [](qordd_kit* kit, qordd_far_ptr segment) {
       void* host;
       // 8 + 8 is 16, so the range ends on the segment's last byte, the longest that is allowed
       // from offset 8.
       return qordd_kit_host(kit, At(segment, 8), 8, &host);
     }},
    {"HostOfARangeAcrossAHugeObjectsSelectors", QORDD_KIT_PAST_LIMIT, "run past the segment's limit FFFF",
     [](qordd_kit* kit, qordd_far_ptr) {
       qordd_far_ptr huge;
       void* host;
       // A failed setup answers a code other than the expected QORDD_KIT_PAST_LIMIT, so it cannot
       // pass for the refusal under test.
       if (qordd_kit_huge(kit, 2, &huge) != QORDD_KIT_OK) return QORDD_KIT_NO_MEMORY;
       // From FFF0 there are 16 bytes left under this selector. The 17th belongs to the next one,
       // and a host range does not cross over even though both are parts of one huge object.
       return qordd_kit_host(kit, qordd_far(huge.selector, 0xFFF0), 17, &host);
     }},
    {"HostOfTheNextSelectorOfAHugeObject", QORDD_KIT_OK, "",
     [](qordd_kit* kit, qordd_far_ptr) {
       qordd_far_ptr huge;
       void* host;
       if (qordd_kit_huge(kit, 2, &huge) != QORDD_KIT_OK) return QORDD_KIT_NO_MEMORY;
       // The next segment of the object is 8 on in the selector, and the full 65536 bytes can be
       // had from its offset 0.
       return qordd_kit_host(kit, qordd_far(static_cast<std::uint16_t>(huge.selector + 8), 0), 65536, &host);
     }},
    {"HostOfLength0", QORDD_KIT_BAD_ARGUMENT, "length 0 is not 1 to 65536",
     [](qordd_kit* kit, qordd_far_ptr segment) {
       void* host;
       return qordd_kit_host(kit, segment, 0, &host);
     }},
    {"HostWithoutAPlaceForItsPointer", QORDD_KIT_BAD_ARGUMENT, "nowhere to put the host pointer",
     [](qordd_kit* kit, qordd_far_ptr segment) { return qordd_kit_host(kit, segment, 1, nullptr); }},
    {"StoreOfMoreThan64KB", QORDD_KIT_BAD_ARGUMENT, "length 65537 is not 0 to 65536",
     [](qordd_kit* kit, qordd_far_ptr segment) { return qordd_kit_store(kit, segment, kWords, 65537); }},
    {"StoreOfNoBytes", QORDD_KIT_BAD_ARGUMENT, "no bytes (null) for a length of 4",
     [](qordd_kit* kit, qordd_far_ptr segment) { return qordd_kit_store(kit, segment, nullptr, 4); }},
    {"StoreUpToTheLimit", QORDD_KIT_OK, "",
     [](qordd_kit* kit, qordd_far_ptr segment) { return qordd_kit_store(kit, At(segment, 12), kWords, 4); }},
    {"CallWithoutWords", QORDD_KIT_BAD_ARGUMENT, "qordd_kit_call: no argument words",
     [](qordd_kit* kit, qordd_far_ptr) { return qordd_kit_call(kit, QORDD_KIT_TASK_TIME, nullptr); }},
    {"CallAtAnUnknownTime", QORDD_KIT_BAD_ARGUMENT, "when 3 is neither",
     [](qordd_kit* kit, qordd_far_ptr) { return qordd_kit_call(kit, 3, kWords); }},
    {"CallNoKit", QORDD_KIT_NO_KIT, "qordd_kit_call: no kit",
     [](qordd_kit*, qordd_far_ptr) { return qordd_kit_call(nullptr, QORDD_KIT_TASK_TIME, kWords); }},
    {"NextRecordWithoutAPlaceForTheRead", QORDD_KIT_BAD_ARGUMENT, "nowhere to put the READ",
     [](qordd_kit* kit, qordd_far_ptr) { return qordd_kit_next_record(kit, 1000, nullptr); }},
    {"NextRecordWithADeadlineOf0", QORDD_KIT_BAD_ARGUMENT, "deadline_ms 0 is not 1 to 3600000",
     [](qordd_kit* kit, qordd_far_ptr) {
       qordd_kit_read read;
       return qordd_kit_next_record(kit, 0, &read);
     }},
    {"NextRecordWithADeadlinePastAnHour", QORDD_KIT_BAD_ARGUMENT, "deadline_ms 3600001 is not",
     [](qordd_kit* kit, qordd_far_ptr) {
       qordd_kit_read read;
       return qordd_kit_next_record(kit, 3600001, &read);
     }},
    // The READ waits in the driver, and no call is under way: the answer comes at once,
    // whatever the deadline.
    {"NextRecordWithNothingSubmitted", QORDD_KIT_NO_RECORD, "no record: the READ waits in the driver for a probe",
     [](qordd_kit* kit, qordd_far_ptr) {
       qordd_kit_read read;
       return qordd_kit_next_record(kit, 3600000, &read);
     }},
    {"RecordJsonBeforeAnyRecord", QORDD_KIT_NO_RECORD, "no record: the last READ delivered none",
     [](qordd_kit* kit, qordd_far_ptr) {
       const char* json;
       return qordd_kit_record_json(kit, &json);
     }},
    {"RecordJsonWithoutAPlaceForIt", QORDD_KIT_BAD_ARGUMENT, "nowhere to put the JSON",
     [](qordd_kit* kit, qordd_far_ptr) { return qordd_kit_record_json(kit, nullptr); }},
    {"ServiceLogWithoutAPlaceForTheCount", QORDD_KIT_BAD_ARGUMENT, "nowhere to put the count",
     [](qordd_kit* kit, qordd_far_ptr) { return qordd_kit_service_log(kit, nullptr, 0, nullptr); }},
    {"ServiceLogWithoutRoomForItsCapacity", QORDD_KIT_BAD_ARGUMENT, "no room (null) for a capacity of 3 calls",
     [](qordd_kit* kit, qordd_far_ptr) {
       // A real place for the count is given, so the null room for 3 calls is the one thing to
       // refuse.
       std::size_t count;
       return qordd_kit_service_log(kit, nullptr, 3, &count);
     }},
    {"OnStopNoKit", QORDD_KIT_NO_KIT, "qordd_kit_on_stop: no kit",
     [](qordd_kit*, qordd_far_ptr) { return qordd_kit_on_stop(nullptr, nullptr, nullptr); }},
    {"StopLineNoKit", QORDD_KIT_NO_KIT, "qordd_kit_stop_line: no kit",
     [](qordd_kit*, qordd_far_ptr) {
       const char* line;
       return qordd_kit_stop_line(nullptr, &line);
     }},
    {"StopLineWithoutAPlaceForIt", QORDD_KIT_BAD_ARGUMENT, "nowhere to put the line",
     [](qordd_kit* kit, qordd_far_ptr) { return qordd_kit_stop_line(kit, nullptr); }},
};

class KitCalls : public ::testing::TestWithParam<Misuse> {};

// The error text is read straight after the call under test, before another kit call can replace
// it. A success has to leave the text empty, which also shows that no earlier line is left
// standing.
TEST_P(KitCalls, AnswerTheirMisuseWithACodeAndALine) {
  Kit k(GetParam().memory);
  const qordd_far_ptr segment = k.Segment(16);
  const Misuse& m = GetParam();
  EXPECT_EQ(m.call(k.kit, segment), m.expected) << qordd_kit_error_text();
  if (m.expected == QORDD_KIT_OK)
    EXPECT_STREQ(qordd_kit_error_text(), "");
  else
    EXPECT_THAT(qordd_kit_error_text(), HasSubstr(m.text));
}

INSTANTIATE_TEST_SUITE_P(Each, KitCalls, ::testing::ValuesIn(kMisuses),
                         [](const auto& c) { return std::string(c.param.name); });

// --- Submissions and records ---

// The reader waits first, as it does once the service runs; the call comes from an
// interrupt handler: the driver takes the probe there and wakes the reader from there.
TEST(Kit, ASubmissionAtInterruptTimeIsTakenAndWakesTheReaderAtInterruptTime) {
  Kit k;
  const qordd_far_ptr probe = PutSmallProbe(k, "from the handler");
  qordd_kit_read read{};
  // No record is the wanted answer here: the READ stays waiting in the driver, and that waiting
  // reader is what the call below has to wake. Without this step there would be no wake-up to look
  // for in the log.
  ASSERT_EQ(qordd_kit_next_record(k.kit, 10000, &read), QORDD_KIT_NO_RECORD);

  const auto words = Words(probe, At(probe, offsetof(SmallProbe, status)));
  ASSERT_EQ(qordd_kit_call(k.kit, QORDD_KIT_INTERRUPT_TIME, words.data()), QORDD_KIT_OK) << qordd_kit_error_text();
  // The driver wrote this through the far pointer passed in the words; the test sees it through
  // the host view of the same segment.
  EXPECT_EQ(k.Host<SmallProbe>(probe)->status.status, QORDD_STATUS_ACCEPTED);

  // The call's one service is the reader's wake-up; the woken READ's, at task time, may
  // follow it into the log, and will once the READ has returned.
  ASSERT_EQ(qordd_kit_next_record(k.kit, 10000, &read), QORDD_KIT_OK) << qordd_kit_error_text();
  qordd_kit_service_call calls[16];
  std::size_t count = 0;
  ASSERT_EQ(qordd_kit_service_log(k.kit, calls, 16, &count), QORDD_KIT_OK);
  // The wake-up and at least one service of the woken READ. This is why the log is fetched after
  // the READ has returned and not straight after the call.
  ASSERT_GE(count, 2u);
  // Keeps the loop below inside `calls`, which has room for 16.
  ASSERT_LE(count, 16u);
  EXPECT_STREQ(calls[0].name, "ProcRun");
  EXPECT_EQ(calls[0].when, QORDD_KIT_INTERRUPT_TIME);
  EXPECT_EQ(calls[0].failed, 0);
  for (std::size_t i = 1; i < count; ++i) EXPECT_EQ(calls[i].when, QORDD_KIT_TASK_TIME) << calls[i].name;

  EXPECT_EQ(read.status, QORDD_READ_DONE);
  const std::vector<std::uint8_t> text = EntryData(read, QORDD_KEY_PROBE_TEXT);
  // The text is 16 characters long, and the entry's data carries its terminating zero as well,
  // hence 17. The length has to be given, since a string built from the literal alone would end
  // before the zero.
  EXPECT_EQ(std::string(text.begin(), text.end()), std::string("from the handler", 17));
}

// A data item whose bytes begin 16 bytes before the end of a huge object's first
// segment: the driver takes them on into the next selector, 8 on.
TEST(Kit, AHugeObjectsDataItemIsTakenAcrossItsSelectors) {
  Kit k;
  const qordd_far_ptr probe = PutSmallProbe(k, "huge");
  qordd_far_ptr huge{};
  ASSERT_EQ(qordd_kit_huge(k.kit, 2, &huge), QORDD_KIT_OK) << qordd_kit_error_text();
  const qordd_far_ptr second = qordd_far(static_cast<std::uint16_t>(huge.selector + 8), 0);

  // Puts the one item directly behind the block's header, as a single object to fill.
  struct DataBlock {
    qordd_data_block block;
    qordd_data_item item;
  };
  // FF00 leaves 240 bytes before the item's data at FFF0, so the block with its item lies whole in
  // the first segment and only the data crosses.
  const qordd_far_ptr blockAt = qordd_far(huge.selector, 0xFF00);
  DataBlock* ds = k.Host<DataBlock>(blockAt);
  // Copies exactly the eye catcher's size, without a terminating zero.
  std::memcpy(ds->block.eye_catcher, QORDD_EYE_DATA, QORDD_EYE_CATCHER_SIZE);
  ds->block.type = QORDD_DATA_TYPE_R;
  ds->block.item_count = 1;
  ds->item.data_kind = QORDD_DATA_KIND_BYTES;
  // Of the 32 bytes, 16 lie at FFF0 to FFFF under the first selector and 16 at 0000 to 000F under
  // the second.
  ds->item.data = qordd_far(huge.selector, 0xFFF0);
  ds->item.length = 32;
  void* end = nullptr;
  void* start = nullptr;
  // Two host pointers are needed because the kit refuses a range that runs over a segment's limit.
  // Different fill bytes on the two sides show in the record whether the driver went on at the
  // right place.
  ASSERT_EQ(qordd_kit_host(k.kit, ds->item.data, 16, &end), QORDD_KIT_OK);
  ASSERT_EQ(qordd_kit_host(k.kit, second, 16, &start), QORDD_KIT_OK);
  std::memset(end, 0xAA, 16);
  std::memset(start, 0xBB, 16);
  // Has to be in the probe before the call below, as the driver takes the probe during that call.
  k.Host<SmallProbe>(probe)->block.data = blockAt;

  const auto words = Words(probe, At(probe, offsetof(SmallProbe, status)));
  ASSERT_EQ(qordd_kit_call(k.kit, QORDD_KIT_TASK_TIME, words.data()), QORDD_KIT_OK);
  ASSERT_EQ(k.Host<SmallProbe>(probe)->status.status, QORDD_STATUS_ACCEPTED);
  qordd_kit_read read{};
  ASSERT_EQ(qordd_kit_next_record(k.kit, 10000, &read), QORDD_KIT_OK) << qordd_kit_error_text();
  std::vector<std::uint8_t> expected(16, 0xAA);
  expected.insert(expected.end(), 16, 0xBB);
  EXPECT_EQ(EntryData(read, QORDD_KEY_ITEM_BYTES), expected);
  // An error entry would mean the driver had left a block out, so its absence is checked along
  // with the bytes.
  EXPECT_TRUE(EntryData(read, QORDD_KEY_ERROR_ENTRY).empty()) << "no block was refused";
}

// The kit's document is the tool's: `qordd decode - --json` of the same bytes.
TEST(Kit, TheRecordsJsonIsTheDocumentTheToolPrintsForItsBytes) {
  Kit k;
  const qordd_far_ptr probe = PutSmallProbe(k, "as the tool shows it");
  const auto words = Words(probe, At(probe, offsetof(SmallProbe, status)), 0x00C0FFEE);
  ASSERT_EQ(qordd_kit_call(k.kit, QORDD_KIT_TASK_TIME, words.data()), QORDD_KIT_OK);
  qordd_kit_read read{};
  ASSERT_EQ(qordd_kit_next_record(k.kit, 10000, &read), QORDD_KIT_OK) << qordd_kit_error_text();
  const char* json = nullptr;
  ASSERT_EQ(qordd_kit_record_json(k.kit, &json), QORDD_KIT_OK);

  // The record goes through a file so that the shell can give the same bytes to the tool as
  // standard input; "wb" keeps them as they are.
  const std::string file = ::testing::TempDir() + "kit-record.bin";
  FILE* out = std::fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(read.record, 1, read.length, out);
  std::fclose(out);
  FILE* tool = popen((std::string(QORDD_BINARY) + " decode - --json < " + file).c_str(), "r");
  ASSERT_NE(tool, nullptr);
  std::string printed;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, tool)) > 0;) printed.append(buffer, n);
  // A status of 0 means the tool itself ended well, so a matching output from a failed run would
  // not pass.
  EXPECT_EQ(pclose(tool), 0);
  // Compares the whole text byte for byte, including any newline at the end, because `printed` is
  // a std::string.
  EXPECT_EQ(json, printed);
}

// --- A stop the stand-in judges ---

// The calling driver's own store, one byte past its segment's limit.
void StorePastTheLimit(qordd_kit* kit) {
  // A segment of 16 bytes has limit 000F. Four bytes from offset 13 would end at 0010, one past
  // it. The stop's line names where the write begins, 000D, not the byte that is outside.
  qordd_far_ptr segment{};
  qordd_kit_segment(kit, 16, QORDD_KIT_WRITABLE, &segment);
  const std::uint32_t word = 0;
  qordd_kit_store(kit, At(segment, 13), &word, 4);
}

TEST(KitStopDeathTest, ByDefaultEndsTheProgramWithItsLineAsAFailedAssertionDoes) {
  // The threadsafe style runs the test binary anew for the child process, so the child does not
  // start from a fork of a process that may have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Had the store returned, the child would exit with 0 and fail the SIGABRT condition, and its
  // extra line would show in the output. The selector is matched as any four hex digits because
  // the kit chooses it; the closing $ requires that nothing follows the stop's line.
  QORDD_EXPECT_EXIT(
      {
        qordd_kit* kit = nullptr;
        qordd_kit_open(nullptr, &kit);
        StorePastTheLimit(kit);
        std::fprintf(stderr, "the store returned\n");
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGABRT),
      "qordd stand-in: general protection fault: write of 4 bytes at [0-9A-F]{4}:000D\n$");
}

// `line` is the end of the stop's line, from the colon on, and is matched as a suffix since the
// selector before it is not fixed.
struct StopCase {
  const char* name;
  const char* line;  // after the selector
  std::function<void(qordd_kit*)> fault;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

const StopCase kStops[] = {{"StorePastTheLimit", ":000D", StorePastTheLimit},
                           {"StoreIntoAReadOnlySegment", ":0000", [](qordd_kit* kit) {
                              qordd_far_ptr segment{};
                              qordd_kit_segment(kit, 16, QORDD_KIT_READ_ONLY, &segment);
                              const std::uint8_t byte = 1;
                              // One byte at offset 0 is well inside the 16-byte segment, so the
                              // access alone can cause this stop.
                              qordd_kit_store(kit, segment, &byte, 1);
                            }}};

class KitStop : public ::testing::TestWithParam<StopCase> {};

// Under a handler the machine stays stopped, the handler is told the line once, and
// every call after it answers the stop; the kit still closes.
TEST_P(KitStop, UnderAHandlerIsToldOnceAndAnsweredByEveryCallAfterIt) {
  // Opened without the Kit struct because the close after a stop is itself one of the checks, made
  // as the last step.
  qordd_kit* kit = nullptr;
  ASSERT_EQ(qordd_kit_open(nullptr, &kit), QORDD_KIT_OK);
  // Its address is handed to the kit as the handler's context, so it has to outlive the stop. The
  // handler is a lambda without captures, as a plain function pointer needs, and reaches the
  // vector through that context. It copies the line into a string and does not keep the pointer.
  std::vector<std::string> told;
  ASSERT_EQ(qordd_kit_on_stop(
                kit,
                [](qordd_kit*, const char* line, void* context) {
                  static_cast<std::vector<std::string>*>(context)->push_back(line);
                },
                &told),
            QORDD_KIT_OK);
  const char* line = nullptr;
  ASSERT_EQ(qordd_kit_stop_line(kit, &line), QORDD_KIT_OK);
  EXPECT_EQ(line, nullptr) << "no stop yet";

  // With a handler set, the store comes back instead of ending the program, which is what lets the
  // checks below run in this same process.
  GetParam().fault(kit);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_THAT(told[0], ::testing::StartsWith("qordd stand-in: general protection fault: write of"));
  EXPECT_THAT(told[0], ::testing::EndsWith(GetParam().line));
  // The store's own error text contains the line the handler was told, after the call's name. It
  // is checked here before the next kit call can change it.
  EXPECT_THAT(qordd_kit_error_text(), HasSubstr("qordd_kit_store: the machine has stopped: " + told[0]));
  ASSERT_EQ(qordd_kit_stop_line(kit, &line), QORDD_KIT_OK);
  EXPECT_EQ(std::string(line), told[0]);

  // Arguments that would be good on a running machine, so the refusal can come only from the stop.
  // The READ below is tried for the same reason.
  qordd_far_ptr more{};
  EXPECT_EQ(qordd_kit_segment(kit, 16, QORDD_KIT_WRITABLE, &more), QORDD_KIT_STOPPED);
  qordd_kit_read read{};
  EXPECT_EQ(qordd_kit_next_record(kit, 1000, &read), QORDD_KIT_STOPPED);
  // Counted again after the two refused calls: they answer the stop without telling the handler a
  // second time.
  EXPECT_EQ(told.size(), 1u) << "told once";
  EXPECT_EQ(qordd_kit_close(kit), QORDD_KIT_OK);
}

INSTANTIATE_TEST_SUITE_P(Each, KitStop, ::testing::ValuesIn(kStops),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
