#pragma once
// The record log: a fixed magic and a version, then for each record its length as a
// 32-bit number (low byte first) and its bytes. Written append-only and flushed per
// record, so a crash loses at most the record being written.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cli {

inline constexpr char kLogMagic[8] = {'Q', 'O', 'R', 'D', 'D', 'L', 'O', 'G'};
inline constexpr std::uint32_t kLogVersion = 1;
inline constexpr std::size_t kLogHeader = sizeof kLogMagic + 4;
// The longest record there can be: one READ delivers at most 65535 bytes (the driver's
// own records are at most 50000). A longer length in a log is not a record's.
inline constexpr std::size_t kRecordMost = 65535;

bool LooksLikeLog(std::span<const std::uint8_t> bytes);  // it begins with the magic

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

// Reads a log record by record, holding only the record at hand, so that a log of
// any length is read in the memory of its longest record.
class LogReader {
 public:
  explicit LogReader(ByteSource& in) : in_(in) {}
  // The header; false, with the reason in error, for a version this tool does not read.
  bool Begin(std::string& error);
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

class LogWriter {
 public:
  LogWriter() = default;
  ~LogWriter();
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  // Creates (or empties) the file and writes the header; false with the reason in error.
  bool Open(const std::string& path, std::string& error);
  bool Append(std::span<const std::uint8_t> record);
  bool IsOpen() const { return file_ != nullptr; }

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace cli
