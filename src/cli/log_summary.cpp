#include "cli/log_summary.h"

#include "render/summary_render.h"
#include "text/exit_status.h"
#include "text/standard_stream.h"

namespace cli {

int SummarizeRecordFile(InputFile& in, const std::string& file, bool json, const Selection& selection, Console& out) {
  const SummaryCount count = Summarize(in, file, selection);
  out.Print(json ? SummaryReportJson(count.report) : SummaryReportText(count.report));
  // The summary shows a cut; standard error tells it too, as decode does in every form.
  const SummaryReport& r = count.report;
  if (r.cutShort && r.cutWithin) Tell({InputName(file), "cut short: " + *r.cutShort});
  const auto beyond = selection.Beyond(count.whole);
  if (beyond) Tell({InputName(file), *beyond});
  return ShownStatus(count.report.Sound(), !beyond);
}

}  // namespace cli
