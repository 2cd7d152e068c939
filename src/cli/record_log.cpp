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

std::optional<Log> ReadLog(std::span<const std::uint8_t> bytes, std::string& error) {
  Log log;
  if (bytes.size() < kLogHeader) {
    log.cutShort = "the log ends inside its header (" + std::to_string(bytes.size()) + " of " +
                   std::to_string(kLogHeader) + " bytes)";
    return log;
  }
  log.version = Get32(bytes.data() + sizeof kLogMagic);
  if (log.version != kLogVersion) {
    error = "a record log of version " + std::to_string(log.version) + "; this tool reads version " +
            std::to_string(kLogVersion);
    return std::nullopt;
  }
  std::size_t at = kLogHeader;
  while (at < bytes.size()) {
    const std::size_t left = bytes.size() - at;
    if (left < 4) {
      log.cutShort = "record " + std::to_string(log.records.size() + 1) + " at offset " + std::to_string(at) +
                     ": the log ends inside its length (" + std::to_string(left) + " of 4 bytes)";
      break;
    }
    const std::uint32_t length = Get32(bytes.data() + at);
    if (length > left - 4) {
      log.cutShort = "record " + std::to_string(log.records.size() + 1) + " at offset " + std::to_string(at) +
                     ": claims " + std::to_string(length) + " bytes, " + std::to_string(left - 4) + " are there";
      break;
    }
    LogRecord r;
    r.offset = at;
    r.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                   bytes.begin() + static_cast<std::ptrdiff_t>(at + 4 + length));
    log.records.push_back(std::move(r));
    at += 4 + length;
  }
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
