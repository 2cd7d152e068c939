#pragma once
// The record log: a fixed magic and a version, then for each record its length as a
// 32-bit number (low byte first) and its bytes. Written append-only, each record with
// one write of its own as it is delivered, so a crash loses at most the record being
// written.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "text/input_file.h"
#include "text/input_kind.h"
#include "text/problem.h"

namespace cli {

inline constexpr std::uint32_t kLogVersion = 1;
inline constexpr std::size_t kLogHeader = sizeof kLogMagic + 4;
// The longest record there can be: one READ delivers at most 65535 bytes (the driver's
// own records are at most 50000). A longer length in a log is not a record's.
inline constexpr std::size_t kRecordMost = 65535;

// What a record file is read as: a file that is not one, of a kind that is certain,
// is refused as that kind.
inline constexpr InputLimit kRecordLimit{"a record", kRecordMost, InputKind::kRecord};

struct LogRecord {
  std::uint64_t offset = 0;  // of its length field in the log
  std::vector<std::uint8_t> bytes;
};

// Where a log's bytes come from, in order.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t Read(std::uint8_t* to, std::size_t n) = 0;  // fewer than n only at the end
};

class SpanSource : public ByteSource {
 public:
  explicit SpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t Read(std::uint8_t* to, std::size_t n) override;

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// The magic, which was read to tell a log from a record, then the rest of the input:
// the log reader then reads the log from its first byte.
class AfterMagic : public ByteSource {
 public:
  explicit AfterMagic(ByteSource& rest) : rest_(rest) {}
  std::size_t Read(std::uint8_t* to, std::size_t n) override {
    const std::size_t first = magic_.Read(to, n);
    return first == n ? first : first + rest_.Read(to + first, n - first);
  }

 private:
  SpanSource magic_{std::span(reinterpret_cast<const std::uint8_t*>(kLogMagic), sizeof kLogMagic)};
  ByteSource& rest_;
};

// Reads a log record by record, holding only the record at hand, so that a log of
// any length is read in the memory of its longest record.
class LogReader {
 public:
  explicit LogReader(ByteSource& in) : in_(in) {}
  // Reads the header; answers why the log cannot be read (a version this tool does
  // not read), none when it can.
  std::optional<std::string> Begin();
  // The next whole record, valid until the next call; null at the end of the log.
  const LogRecord* Next();

  std::uint32_t Version() const { return version_; }
  std::uint64_t Records() const { return records_; }  // whole records read so far
  const std::optional<std::string>& CutShort() const { return cutShort_; }

 private:
  std::string RecordAt() const;  // "record N at offset X" of the record being read

  ByteSource& in_;
  std::uint32_t version_ = 0;
  std::uint64_t records_ = 0;
  std::uint64_t at_ = 0;
  bool ended_ = false;
  LogRecord record_;
  std::optional<std::string> cutShort_;
};

struct Log {
  std::uint32_t version = 0;
  std::vector<LogRecord> records;
  std::optional<std::string> cutShort;  // what the log's end cut, when it did
};

// The log's whole records, all held, for a log already in memory. A version this tool
// does not read is an error (nothing is returned); a log cut short keeps every whole
// record before the cut.
std::optional<Log> ReadLog(std::span<const std::uint8_t> bytes, std::string& error);

// Where a log's bytes go: the log file, or in tests a sink that fails on cue.
class LogSink {
 public:
  virtual ~LogSink() = default;
  // Writes all of `bytes` at the end, or answers the errno of the failure (some of
  // them may have been written); 0 when all were.
  virtual int Write(std::span<const std::uint8_t> bytes) = 0;
  // Cuts the log back to its first `length` bytes; 0 or the errno.
  virtual int Truncate(std::uint64_t length) = 0;
  // 0 or the errno of the last deferred failure.
  virtual int Close() = 0;
};

// Writes the header, then each record handed to Append. A log never holds a record
// that was not delivered whole: after the first append that fails, the log is cut
// back to its last whole record and nothing more is appended, even should space free
// up later, since what follows would no longer be the records in the order delivered.
class LogWriter {
 public:
  LogWriter() = default;
  ~LogWriter();
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  // Creates (or empties) the file, or takes standard output for "-", as every output
  // file is opened (text/output_file.h), and writes the header; the problem when the
  // file cannot be opened. A header that cannot be written stops the logging, as a
  // record that cannot be does (Stop()).
  std::optional<Problem> Open(const std::string& path);
  // The same on a sink of the caller's; `name` is what messages call it.
  std::optional<Problem> Open(std::unique_ptr<LogSink> sink, const std::string& name);
  // False when the record was not logged: this append failed, or an earlier one did.
  bool Append(std::span<const std::uint8_t> record);
  // Closes the log; false with the reason in Stop() when that fails.
  bool Close();

  bool IsOpen() const { return sink_ != nullptr; }
  std::uint64_t Logged() const { return logged_; }  // records written whole
  // Why logging stopped ("NAME: logging stopped at record N: reason"); none while it has not.
  const std::optional<Problem>& Stop() const { return stop_; }

 private:
  void StopAt(int error);

  std::unique_ptr<LogSink> sink_;
  std::string name_;
  std::uint64_t end_ = 0;  // bytes of the header and the whole records
  std::uint64_t logged_ = 0;
  std::optional<Problem> stop_;
};

}  // namespace cli
