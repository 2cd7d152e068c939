#pragma once
// A summary of a record file or a record log, as text for people and as JSON.
#include <string>

#include "decode/log_summary.h"

namespace cli {

std::string SummaryReportText(const SummaryReport& report);
std::string SummaryReportJson(const SummaryReport& report);

}  // namespace cli
