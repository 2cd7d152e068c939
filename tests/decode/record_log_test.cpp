// The record log: read as whole records up to where it is cut, one record at a time,
// and written so that a failed append leaves it at its last whole record.
#include "decode/record_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/record_bytes.h"

namespace {

using namespace recordbytes;

TEST(RecordLog, WholeRecordsUpToWhereTheLogIsCut) {
  Bytes log(cli::kLogMagic, cli::kLogMagic + 8);
  Put32(log, cli::kLogVersion);
  const Bytes a = EntryBytes(0x0008, Text("a")), b = EntryBytes(0x0008, Text("bb"));
  for (const Bytes* r : {&a, &b}) {
    Put32(log, static_cast<std::uint32_t>(r->size()));
    log.insert(log.end(), r->begin(), r->end());
  }
  std::string error;
  const auto whole = cli::ReadLog(log, error);
  ASSERT_TRUE(whole.has_value());
  ASSERT_EQ(whole->records.size(), 2u);
  EXPECT_EQ(whole->records[1].bytes, b);
  EXPECT_FALSE(whole->cutShort);

  for (std::size_t cut :
       {std::size_t{1}, b.size(), b.size() + 2}) {  // inside the record, at its length, inside its length
    const Bytes shorter(log.begin(), log.end() - static_cast<std::ptrdiff_t>(cut));
    const auto partial = cli::ReadLog(shorter, error);
    ASSERT_TRUE(partial.has_value());
    EXPECT_EQ(partial->records.size(), 1u) << cut;
    EXPECT_TRUE(partial->cutShort) << cut;
  }
  const Bytes header(log.begin(), log.begin() + 10);
  EXPECT_TRUE(cli::ReadLog(header, error)->cutShort);

  Bytes other = log;
  other[8] = 9;
  EXPECT_FALSE(cli::ReadLog(other, error).has_value());
  EXPECT_NE(error.find("version 9"), std::string::npos);
}

// A log made as it is read: the header, then `records` records of `length` bytes each.
class GeneratedLog : public cli::ByteSource {
 public:
  GeneratedLog(std::uint64_t records, std::uint32_t length) : records_(records), length_(length) {
    head_.assign(cli::kLogMagic, cli::kLogMagic + 8);
    Put32(head_, cli::kLogVersion);
  }
  std::size_t Read(std::uint8_t* to, std::size_t n) override {
    std::size_t done = 0;
    while (done < n) {
      if (at_ == piece_.size()) {
        if (!NextPiece()) break;
      }
      const std::size_t step = std::min(n - done, piece_.size() - at_);
      std::copy_n(piece_.begin() + static_cast<std::ptrdiff_t>(at_), step, to + done);
      at_ += step;
      done += step;
    }
    return done;
  }

 private:
  bool NextPiece() {
    at_ = 0;
    if (!headDone_) {
      piece_ = head_;
      headDone_ = true;
      return true;
    }
    if (made_ == records_) return false;
    piece_.clear();
    Put32(piece_, length_);
    piece_.resize(4 + length_, static_cast<std::uint8_t>(made_++));
    return true;
  }
  std::uint64_t records_, made_ = 0;
  std::uint32_t length_;
  Bytes head_, piece_;
  std::size_t at_ = 0;
  bool headDone_ = false;
};

TEST(RecordLog, ALogIsReadOneRecordAtATimeWhateverItsLength) {
  GeneratedLog source(200000, 600);
  cli::LogReader reader(source);
  ASSERT_FALSE(reader.Begin());
  const cli::LogRecord* first = reader.Next();
  ASSERT_NE(first, nullptr);
  const std::uint8_t* buffer = first->bytes.data();
  std::uint64_t n = 1;
  // Every record comes in the one record the reader holds, its bytes where they were.
  while (const cli::LogRecord* r = reader.Next()) {
    ASSERT_EQ(r, first);
    ASSERT_EQ(r->bytes.data(), buffer);
    ASSERT_EQ(r->bytes.front(), static_cast<std::uint8_t>(n));
    ASSERT_EQ(r->offset, cli::kLogHeader + n * 604);
    ++n;
  }
  EXPECT_EQ(n, 200000u);
  EXPECT_EQ(reader.Records(), 200000u);
  EXPECT_FALSE(reader.CutShort());
}

TEST(RecordLog, ALengthNoRecordCanHaveEndsTheLog) {
  Bytes log(cli::kLogMagic, cli::kLogMagic + 8);
  Put32(log, cli::kLogVersion);
  const Bytes a = EntryBytes(0x0008, Text("a"));
  Put32(log, static_cast<std::uint32_t>(a.size()));
  log.insert(log.end(), a.begin(), a.end());
  Put32(log, static_cast<std::uint32_t>(cli::kRecordMost + 1));
  log.resize(log.size() + cli::kRecordMost + 1 + 100, 0);  // all of it there: still no record
  std::string error;
  const auto read = cli::ReadLog(log, error);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->records.size(), 1u);
  ASSERT_TRUE(read->cutShort);
  EXPECT_EQ(*read->cutShort, "record 2 at offset " + std::to_string(cli::kLogHeader + 4 + a.size()) +
                                 ": claims 65536 bytes, more than a record can be (at most 65535)");
}

// A log in memory whose writes fail on cue: the failing write takes only part of its
// bytes, as a disk that fills in the middle of a record does, and the writes after it
// succeed again, as they do once space frees up.
struct FaultySink : cli::LogSink {
  Bytes& file;
  int failWrite;          // the number of the write that fails, 1 being the header's
  int truncateError = 0;  // what a truncate answers
  int writes = 0;
  explicit FaultySink(Bytes& f, int fail) : file(f), failWrite(fail) {}

  int Write(std::span<const std::uint8_t> bytes) override {
    if (++writes == failWrite) {
      file.insert(file.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
      return ENOSPC;
    }
    file.insert(file.end(), bytes.begin(), bytes.end());
    return 0;
  }
  int Truncate(std::uint64_t length) override {
    if (truncateError) return truncateError;
    file.resize(length);
    return 0;
  }
  int Close() override { return 0; }
};

std::vector<Bytes> Delivered(int n) {
  std::vector<Bytes> records;
  for (int i = 0; i < n; ++i)
    records.push_back(Joined({Mask(), EntryBytes(0x0008, Text("record " + std::to_string(i + 1)))}));
  return records;
}

TEST(LogWriter, AfterAFailedAppendTheLogIsCutBackToItsLastWholeRecordAndNothingMoreIsAppended) {
  Bytes file;
  auto sink = std::make_unique<FaultySink>(file, 4);  // the header, records 1 and 2, then record 3 fails
  FaultySink& faulty = *sink;
  cli::LogWriter log;
  ASSERT_FALSE(log.Open(std::move(sink), "run.log"));
  const std::vector<Bytes> records = Delivered(6);
  std::vector<bool> appended;
  for (const Bytes& r : records) appended.push_back(log.Append(r));

  EXPECT_EQ(appended, (std::vector<bool>{true, true, false, false, false, false}));
  EXPECT_EQ(faulty.writes, 4) << "records after the failed one must not be written even when writes succeed again";
  EXPECT_EQ(log.Logged(), 2u);
  ASSERT_TRUE(log.Stop());
  EXPECT_EQ(log.Stop()->Line(), "run.log: logging stopped at record 3: No space left on device");
  std::string error;
  const auto read = cli::ReadLog(file, error);
  ASSERT_TRUE(read.has_value());
  EXPECT_FALSE(read->cutShort) << *read->cutShort;
  ASSERT_EQ(read->records.size(), 2u);
  EXPECT_EQ(read->records[0].bytes, records[0]);
  EXPECT_EQ(read->records[1].bytes, records[1]);
}

TEST(LogWriter, ALogThatCannotBeCutBackEndsInsideTheFailedRecordAndHoldsNoLaterOne) {
  Bytes file;
  auto sink = std::make_unique<FaultySink>(file, 3);
  sink->truncateError = EIO;
  cli::LogWriter log;
  ASSERT_FALSE(log.Open(std::move(sink), "run.log"));
  for (const Bytes& r : Delivered(4)) log.Append(r);
  EXPECT_EQ(log.Logged(), 1u);
  ASSERT_TRUE(log.Stop());
  EXPECT_EQ(log.Stop()->Line(),
            "run.log: logging stopped at record 2: No space left on device; the log could not be cut back to its last "
            "whole record: Input/output error");
  std::string error;
  const auto read = cli::ReadLog(file, error);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->records.size(), 1u);
  EXPECT_TRUE(read->cutShort) << "the part of record 2 is told as a cut, never taken for a record";
}

// The log was opened: a header that cannot be written stops the logging as a record
// that cannot be does, and what of it was written is cut back.
TEST(LogWriter, AHeaderThatCannotBeWrittenStopsTheLoggingBeforeRecord1) {
  Bytes file;
  cli::LogWriter log;
  ASSERT_FALSE(log.Open(std::make_unique<FaultySink>(file, 1), "run.log"));
  EXPECT_FALSE(log.Append(Mask()));
  EXPECT_EQ(log.Logged(), 0u);
  ASSERT_TRUE(log.Stop());
  EXPECT_EQ(log.Stop()->Line(), "run.log: logging stopped at record 1: No space left on device");
  EXPECT_TRUE(file.empty());
}

}  // namespace
