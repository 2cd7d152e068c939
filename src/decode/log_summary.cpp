#include "decode/log_summary.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>

#include "decode/record_log.h"
#include "decode/work_area_layout.h"

namespace cli {

namespace {

constexpr std::size_t kTypeAt = offsetof(work_area::Area, alertType);
constexpr std::size_t kDescriptionAt = offsetof(work_area::Area, descriptionCode);

// A value's bits spread over all 64 (splitmix64's finalizer).
std::uint64_t Spread(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9;
  x = (x ^ (x >> 27)) * 0x94d049bb133111eb;
  return x ^ (x >> 31);
}

}  // namespace

void DistinctEstimate::Add(std::uint64_t value) {
  const std::uint64_t h = Spread(value);
  const std::size_t index = h >> 52;   // the top 12 bits choose the register
  const std::uint64_t rest = h << 12;  // the other 52 hold the run of zeros
  const auto rank = static_cast<std::uint8_t>(rest == 0 ? 53 : std::countl_zero(rest) + 1);
  registers_[index] = std::max(registers_[index], rank);
}

std::uint64_t DistinctEstimate::Estimate() const {
  const double m = static_cast<double>(registers_.size());
  double sum = 0;
  std::size_t zeros = 0;
  for (const std::uint8_t r : registers_) {
    sum += std::ldexp(1.0, -r);
    zeros += r == 0;
  }
  const double raw = 0.7213 / (1 + 1.079 / m) * m * m / sum;
  // Few values: linear counting over the registers still empty.
  const double estimate = raw <= 2.5 * m && zeros > 0 ? m * std::log(m / static_cast<double>(zeros)) : raw;
  return static_cast<std::uint64_t>(std::llround(estimate));
}

void LogSummary::Keep(AnomalyAt at) {
  ++anomalies;
  if (firstAnomalies.size() < kAnomaliesKept) firstAnomalies.push_back(std::move(at));
}

void LogSummary::AddAnomalies(const Item& item, const Entry* entry, const std::string& path, std::uint64_t index) {
  const std::string here = path.empty() ? item.label : path + " > " + item.label;
  for (const std::string& a : item.anomalies)
    Keep({index, item.offset, entry ? std::optional(entry->key) : std::nullopt, here, a});
  for (const Item& c : item.children) AddAnomalies(c, entry, here, index);
}

void LogSummary::Add(const Record& record, std::uint64_t index) {
  ++records;
  recordBytes += record.length;
  if (!record.Sound()) ++unsoundRecords;
  for (const Entry& e : record.entries) {
    keys.Add(e.key);
    workAreas += e.key == QORDD_KEY_ALERT_WORK_AREA;
    emptyAlerts += e.key == QORDD_KEY_EMPTY_ALERT;
    if (const auto code = ErrorEntryCode(e)) errorCodes.Add(*code);
    if (e.key == QORDD_KEY_ALERT_WORK_AREA && e.data.size() >= kDescriptionAt + 2) {
      alertTypes.Add(e.data[kTypeAt]);
      // High byte first, as the work area keeps it.
      descriptions.Add(static_cast<std::uint16_t>(e.data[kDescriptionAt] << 8 | e.data[kDescriptionAt + 1]));
    }
    AddAnomalies(e.item, &e, "", index);
  }
  for (const std::string& a : record.anomalies) Keep({index, 0, std::nullopt, "record", a});
}

namespace {

// The input's bytes as the log reader takes them, counted.
class CountingSource : public ByteSource {
 public:
  explicit CountingSource(InputFile& in) : in_(in) {}
  std::size_t Read(std::uint8_t* to, std::size_t n) override {
    const std::size_t got = in_.Read(to, n);
    count_ += got;
    return got;
  }
  // Reads what the reader left (a tail after a cut), for the count of the whole input.
  void Drain() {
    std::uint8_t scrap[4096];
    while (Read(scrap, sizeof scrap) == sizeof scrap) {}
  }
  std::uint64_t Count() const { return count_; }

 private:
  InputFile& in_;
  std::uint64_t count_ = 0;
};

// Counts what the selection keeps of each record; answers how many whole records the
// log holds.
std::uint64_t SummarizeLog(InputFile& in, const Selection& selection, SummaryReport& report) {
  CountingSource counted(in);
  AfterMagic source(counted);
  LogReader reader(source);
  if (const auto unreadable = reader.Begin()) throw InputError("", *unreadable);
  while (const LogRecord* r = reader.Next()) {
    if (!selection.Takes(reader.Records())) continue;  // read all the same, for the log's end
    Record record = DecodeRecord(r->bytes);
    if (selection.Apply(record)) report.counts.Add(record, reader.Records());
  }
  counted.Drain();
  report.log = true;
  report.version = reader.Version();
  report.cutShort = reader.CutShort();
  report.fileBytes = sizeof kLogMagic + counted.Count();
  return reader.Records();
}

}  // namespace

SummaryCount Summarize(InputFile& in, const std::string& file, const Selection& selection) {
  SummaryCount count;
  SummaryReport& report = count.report;
  report.file = file;
  std::uint8_t magic[sizeof kLogMagic];
  const std::size_t got = in.Read(magic, sizeof magic);
  if (LooksLikeLog(std::span(magic, got))) {
    count.whole = SummarizeLog(in, selection, report);
  } else {
    const std::string text = ReadAll(in, kRecordLimit, std::string(magic, magic + got));
    Record record = DecodeRecord(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (selection.Takes(1) && selection.Apply(record)) report.counts.Add(record, 1);
    report.fileBytes = text.size();
  }
  // A cut after the records selected does not touch what was counted.
  report.cutWithin = selection.ReachesPast(count.whole);
  if (selection.Filters()) report.wholeRecords = count.whole;
  return count;
}

}  // namespace cli
