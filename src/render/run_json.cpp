/*
 * Gathers a run's outcome into one JSON object and prints it through JsonText, with members sorted
 * by name. One function shapes the counters of each driver and of the total alike, so a script
 * reads both the same way.
 */
#include "render/run_json.h"

#include "render/render.h"

namespace cli {

namespace {

nlohmann::json TallyJson(const DriverTally& t) {
  // Made an array from the start: a default value would stay null when there are no refusals,
  // where this prints an empty list.
  nlohmann::json refusals = nlohmann::json::array();
  for (const auto& [status, calls] : t.refusals) refusals.push_back({{"status", status}, {"calls", calls}});
  return {
      {"name", t.name},       {"submitted", t.probes}, {"calls", t.calls},          {"accepted", t.accepted},
      {"dropped", t.dropped}, {"refused", t.rejected}, {"not_placed", t.notPlaced}, {"refusals", std::move(refusals)}};
}

}  // namespace

std::string RunJson(const std::optional<std::string>& file, const Scenario& scenario, const RunResult& r,
                    const RunOptions& options) {
  nlohmann::json drivers = nlohmann::json::array();
  for (const DriverTally& d : r.drivers) drivers.push_back(TallyJson(d));
  nlohmann::json log;  // null: the run kept no log
  // A null "stop" inside the object means the log recorded no stop, which is a different answer
  // from a null "log".
  if (options.log)
    log = {{"file", *options.log},
           {"logged", r.logged},
           {"stop", r.logStop ? nlohmann::json(r.logStop->what) : nlohmann::json()}};
  return JsonText({{"schema_version", 1},
                   {"form", "run"},
                   {"scenario", file ? nlohmann::json(*file) : nlohmann::json()},
                   {"calling_drivers", scenario.drivers.size()},
                   {"probes", scenario.Probes()},
                   {"drivers", std::move(drivers)},
                   {"total", TallyJson(r.Total())},
                   {"delivered", r.delivered},
                   {"read_errors", r.readErrors},
                   {"log", std::move(log)},
                   {"done", r.Whole()}});
}

}  // namespace cli
