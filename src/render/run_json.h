#pragma once
// `qordd run --json`: the run's outcome as one JSON object, printed when the run is
// over: what a script asks of a run is how it ended, and the records themselves are
// the record log's (`--log`, then `decode --jsonl`).
#include <optional>
#include <string>

#include "probe/scenario.h"
#include "run/scenario_run.h"

namespace cli {

// `file` is the scenario's file as named ("-" for standard input), none for the
// built-in scenario.
std::string RunJson(const std::optional<std::string>& file, const Scenario& scenario, const RunResult& result,
                    const RunOptions& options);

}  // namespace cli
