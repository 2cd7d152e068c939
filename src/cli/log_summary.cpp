#include "cli/log_summary.h"

#include "render/summary_render.h"
#include "text/exit_status.h"

namespace cli {

int SummarizeRecordFile(InputFile& in, const std::string& file, bool json, const Selection& selection, Console& out) {
  const SummaryCount count = Summarize(in, file, selection);
  out.Print(json ? SummaryReportJson(count.report) : SummaryReportText(count.report));
  const auto beyond = selection.Beyond(count.whole);
  if (beyond) Tell({file, *beyond});
  return ShownStatus(count.report.Sound(), !beyond);
}

}  // namespace cli
