/*
 * Reads a record log one record at a time, and writes one that is cut back to its last whole
 * record when a write fails. LogReader needs Begin before Next: at_ starts behind the header and
 * moves on with each whole record, and once ended_ is set Next answers null for good. ReadLog runs
 * that loop over bytes in memory. LogWriter sends its bytes through a LogSink, with end_ marking
 * how much of the log is whole and stop_ keeping the first failure.
 */
#include "decode/record_log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "support/byte_order.h"
#include "text/output_file.h"
#include "text/standard_stream.h"
#include "text/text_style.h"

namespace cli {

// Asked for more than is left, it gives what is left, then 0 from there on: with 3 bytes left, a
// Read of 4 copies 3.
std::size_t SpanSource::Read(std::uint8_t* to, std::size_t n) {
  const std::size_t step = std::min(n, bytes_.size() - at_);
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), step, to);
  at_ += step;
  return step;
}

std::optional<std::string> LogReader::Begin() {
  std::uint8_t header[kLogHeader];
  const std::size_t got = in_.Read(header, sizeof header);
  at_ = got;
  if (got < sizeof header) {
    // A short header is a cut, not an unreadable log: the answer is none, and Next then gives no
    // records.
    cutShort_ = "the log ends inside its header (" + std::to_string(got) + " of " + std::to_string(kLogHeader) +
                " bytes)";
    ended_ = true;
    return std::nullopt;
  }
  version_ = *support::Load32(header, sizeof kLogMagic);
  if (version_ == kLogVersion) return std::nullopt;
  ended_ = true;
  return "a record log of version " + std::to_string(version_) + "; this tool reads version " +
         std::to_string(kLogVersion);
}

std::string LogReader::RecordAt() const {
  return "record " + std::to_string(records_ + 1) + " at offset " + OffsetText(at_);
}

const LogRecord* LogReader::Next() {
  if (ended_) return nullptr;
  std::uint8_t field[4];
  const std::size_t got = in_.Read(field, sizeof field);
  // 0 bytes here is the log's proper end, between two records, and leaves cutShort_ empty; 1 to 3
  // bytes are a cut inside the length.
  ended_ = got < sizeof field;
  if (got == 0) return nullptr;
  if (ended_) {
    cutShort_ = RecordAt() + ": the log ends inside its length (" + std::to_string(got) + " of 4 bytes)";
    return nullptr;
  }
  const std::uint32_t length = support::Load32(field);
  if (length > kRecordMost) {
    // No record is that long: the lengths after it cannot be trusted either.
    cutShort_ = RecordAt() + ": claims " + std::to_string(length) + " bytes, more than a record can be (at most " +
                std::to_string(kRecordMost) + ")";
    ended_ = true;
    return nullptr;
  }
  // The same buffer serves each record, which is why a record lasts only until the next call. A
  // length of 0 passes as a whole record without bytes.
  record_.bytes.resize(length);
  const std::size_t there = in_.Read(record_.bytes.data(), length);
  if (there < length) {
    cutShort_ = RecordAt() + ": claims " + std::to_string(length) + " bytes, " + std::to_string(there) + " are there";
    ended_ = true;
    return nullptr;
  }
  record_.offset = at_;
  // On to the next length field: a record of 10 bytes moves at_ by 14.
  at_ += 4 + length;
  ++records_;
  return &record_;
}

std::optional<Log> ReadLog(std::span<const std::uint8_t> bytes, std::string& error) {
  SpanSource source(bytes);
  LogReader reader(source);
  if (const auto unreadable = reader.Begin()) {
    error = *unreadable;
    return std::nullopt;
  }
  Log log;
  while (const LogRecord* r = reader.Next()) log.records.push_back(*r);
  // Asked only after the loop, since Next finds a cut as it reaches it.
  log.version = reader.Version();
  log.cutShort = reader.CutShort();
  return log;
}

namespace {

// The log file, written in place as the tool writes every output file (text/output_file.h).
class FileSink : public LogSink {
 public:
  int Write(std::span<const std::uint8_t> bytes) override { return file.Write(bytes); }
  int Truncate(std::uint64_t length) override { return file.Truncate(length); }
  int Close() override { return file.Commit(); }

  OutputFile file;
};

}  // namespace

LogWriter::~LogWriter() {
  if (sink_) sink_->Close();
}

std::optional<Problem> LogWriter::Open(const std::string& path) {
  auto sink = std::make_unique<FileSink>();
  // On a problem sink_ is not yet set, so the writer stays as it was.
  if (auto problem = sink->file.Open(path, OutputFile::Kind::kInPlace)) return problem;
  return Open(std::move(sink), OutputName(path));
}

std::optional<Problem> LogWriter::Open(std::unique_ptr<LogSink> sink, const std::string& name) {
  sink_ = std::move(sink);
  name_ = name;
  std::uint8_t header[kLogHeader];
  std::copy(std::begin(kLogMagic), std::end(kLogMagic), header);
  support::Store32(header, sizeof kLogMagic, kLogVersion);
  // The log is there once opened: a write that fails, the header's as a record's,
  // stops the logging, and the run goes on to its summary.
  if (const int e = sink_->Write(header))
    StopAt(e);
  else
    end_ = kLogHeader;
  return std::nullopt;
}

bool LogWriter::Append(std::span<const std::uint8_t> record) {
  if (!sink_ || stop_) return false;
  // The length and the bytes in one write, so that a record is either all there or,
  // once cut back, not there at all.
  std::vector<std::uint8_t> bytes(4 + record.size());
  support::Store32(bytes, 0, static_cast<std::uint32_t>(record.size()));
  std::copy(record.begin(), record.end(), bytes.begin() + 4);
  if (const int e = sink_->Write(bytes)) {
    StopAt(e);
    return false;
  }
  // Moved only after a full write, so that StopAt never keeps part of a record.
  end_ += bytes.size();
  ++logged_;
  return true;
}

// Needs end_ and logged_ as they were before the failed write. After 2 whole records the message
// names record 3; a failed header names record 1 and cuts back to 0 bytes.
void LogWriter::StopAt(int error) {
  stop_ = Problem{name_, "logging stopped at record " + std::to_string(logged_ + 1) + ": " + std::strerror(error)};
  if (const int e = sink_->Truncate(end_))
    stop_->what += "; the log could not be cut back to its last whole record: " + std::string(std::strerror(e));
}

bool LogWriter::Close() {
  if (!sink_) return true;
  const int e = sink_->Close();
  sink_.reset();
  // An earlier reason stays, as it tells where the logging stopped; the result is false all the
  // same.
  if (e != 0 && !stop_) stop_ = Problem{name_, std::string("cannot be closed: ") + std::strerror(e)};
  return e == 0;
}

}  // namespace cli
