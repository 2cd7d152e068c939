#include "decode/log_summary.h"

#include <cstddef>

#include "decode/record_log.h"
#include "decode/work_area_layout.h"

namespace cli {

namespace {

constexpr std::size_t kTypeAt = offsetof(work_area::Area, alertType);
constexpr std::size_t kDescriptionAt = offsetof(work_area::Area, descriptionCode);

}  // namespace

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
    ++keys[e.key];
    if (const auto code = ErrorEntryCode(e)) ++errorCodes[*code];
    if (e.key == QORDD_KEY_ALERT_WORK_AREA && e.data.size() >= kDescriptionAt + 2) {
      ++alertTypes[e.data[kTypeAt]];
      // High byte first, as the work area keeps it.
      ++descriptions[static_cast<std::uint16_t>(e.data[kDescriptionAt] << 8 | e.data[kDescriptionAt + 1])];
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
    const std::string text = ReadAll(in, {"a record", kRecordMost}, std::string(magic, magic + got));
    Record record = DecodeRecord(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (selection.Takes(1) && selection.Apply(record)) report.counts.Add(record, 1);
    report.fileBytes = text.size();
  }
  // A cut after the records selected does not touch what was counted.
  report.cutWithin = selection.ReachesPast(count.whole);
  return count;
}

}  // namespace cli
