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

bool LooksLikeLog(std::span<const std::uint8_t> bytes);  // it begins with the magic

struct LogRecord {
  std::size_t offset = 0;  // of its length field in the log
  std::vector<std::uint8_t> bytes;
};

struct Log {
  std::uint32_t version = 0;
  std::vector<LogRecord> records;
  std::optional<std::string> cutShort;  // what the log's end cut, when it did
};

// The log's whole records. A version this tool does not read is an error (nothing
// is returned); a log cut short keeps every whole record before the cut.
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
