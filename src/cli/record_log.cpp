#include "cli/record_log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace cli {

namespace {
std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
}  // namespace

bool LooksLikeLog(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= sizeof kLogMagic && std::equal(std::begin(kLogMagic), std::end(kLogMagic), bytes.begin(),
                                                        [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

std::size_t SpanSource::Read(std::uint8_t* to, std::size_t n) {
  // at_ never passes the size, so the subtraction cannot wrap; at the end the step is 0.
  const std::size_t step = std::min(n, bytes_.size() - at_);
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), step, to);
  at_ += step;
  return step;
}

bool LogReader::Begin(std::string& error) {
  std::uint8_t header[kLogHeader];
  const std::size_t got = in_.Read(header, sizeof header);
  at_ = got;
  if (got < sizeof header) {
    cutShort_ = "the log ends inside its header (" + std::to_string(got) + " of " + std::to_string(kLogHeader) + " bytes)";
    ended_ = true;
    return true;
  }
  version_ = Get32(header + sizeof kLogMagic);
  if (version_ != kLogVersion) {
    error = "a record log of version " + std::to_string(version_) + "; this tool reads version " +
            std::to_string(kLogVersion);
    ended_ = true;
    return false;
  }
  return true;
}

// at_ stays on the length field until the record is whole. After the 12-byte header and a record
// of 100 bytes, this says record 2 at offset 116.
std::string LogReader::RecordAt() const {
  return "record " + std::to_string(records_ + 1) + " at offset " + std::to_string(at_);
}

const LogRecord* LogReader::Next() {
  if (ended_) return nullptr;
  std::uint8_t field[4];
  const std::size_t got = in_.Read(field, sizeof field);
  ended_ = got < sizeof field;
  if (got == 0) return nullptr;
  if (ended_) {
    cutShort_ = RecordAt() + ": the log ends inside its length (" + std::to_string(got) + " of 4 bytes)";
    return nullptr;
  }
  const std::uint32_t length = Get32(field);
  if (length > kRecordMost) {
    // No record is that long: the lengths after it cannot be trusted either.
    cutShort_ = RecordAt() + ": claims " + std::to_string(length) + " bytes, more than a record can be (at most " +
                std::to_string(kRecordMost) + ")";
    ended_ = true;
    return nullptr;
  }
  record_.bytes.resize(length);
  const std::size_t there = in_.Read(record_.bytes.data(), length);
  if (there < length) {
    cutShort_ = RecordAt() + ": claims " + std::to_string(length) + " bytes, " + std::to_string(there) + " are there";
    ended_ = true;
    return nullptr;
  }
  record_.offset = at_;
  at_ += 4 + length;
  ++records_;
  return &record_;
}

std::optional<Log> ReadLog(std::span<const std::uint8_t> bytes, std::string& error) {
  SpanSource source(bytes);
  LogReader reader(source);
  if (!reader.Begin(error)) return std::nullopt;
  Log log;
  while (const LogRecord* r = reader.Next()) log.records.push_back(*r);
  log.version = reader.Version();
  log.cutShort = reader.CutShort();
  return log;
}

LogWriter::~LogWriter() {
  if (file_) std::fclose(file_);
}

bool LogWriter::Open(const std::string& path, std::string& error) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    error = path + ": cannot be written: " + std::strerror(errno);
    return false;
  }
  std::uint8_t header[kLogHeader];
  std::copy(std::begin(kLogMagic), std::end(kLogMagic), header);
  Put32(header + sizeof kLogMagic, kLogVersion);
  if (std::fwrite(header, 1, sizeof header, file_) != sizeof header || std::fflush(file_) != 0) {
    error = path + ": cannot be written: " + std::strerror(errno);
    return false;
  }
  return true;
}

bool LogWriter::Append(std::span<const std::uint8_t> record) {
  std::uint8_t length[4];
  Put32(length, static_cast<std::uint32_t>(record.size()));
  return std::fwrite(length, 1, 4, file_) == 4 && std::fwrite(record.data(), 1, record.size(), file_) == record.size() &&
         std::fflush(file_) == 0;
}

}  // namespace cli
