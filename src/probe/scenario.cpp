#include "probe/scenario.h"

#include <set>

namespace cli {

std::uint64_t Scenario::Probes() const {
  std::uint64_t n = 0;
  for (const ScenarioDriver& d : drivers) n += std::uint64_t{d.repeat} * d.probes.size();
  return n;
}

namespace {

RetryPolicy ParseRetry(const Node& n) {
  RetryPolicy r;
  if (n.Json().is_string()) {
    if (n.Text() != "drop") n.Fail(n.Describe() + " is not a policy (\"drop\", or {\"tries\": N, \"pause_ms\": M})");
    r.tries = 1;
    r.pauseMs = 0;
    return r;
  }
  n.ExpectObject({"tries", "pause_ms"});
  if (const auto tries = n.Field("tries")) r.tries = tries->Number(1, 1000000, "a probe is tried at least once");
  if (const auto pause = n.Field("pause_ms")) r.pauseMs = pause->Number(60000);
  return r;
}

// A name goes into the summary's 16-character column and onto the terminal as it is,
// so it is printable ASCII and fits the column.
std::string DriverName(const Node& n) {
  const std::string name = n.Text();
  bool printable = true;
  for (char c : name) printable = printable && c >= 0x20 && c < 0x7F;
  if (name.empty() || name.size() > 16 || !printable)
    n.Fail(n.Describe() + ": a driver's name is 1 to 16 printable ASCII characters");
  return name;
}

}  // namespace

Scenario LoadScenario(const std::optional<std::string>& file) {
  const nlohmann::json root = ParseJson(file ? ReadFile(*file, kScenarioFileLimit) : kDefaultScenarioText);
  try {
    return ParseScenario(Node(root, ""));
  } catch (const nlohmann::json::exception& e) {
    // Every value is checked before it is taken, so this is a fault of the reader; it
    // still ends as one line on the file, never as an abort.
    throw InputError("", "cannot be read: " + Shown(e.what()));
  }
}

Scenario ParseScenario(const Node& root) {
  root.ExpectObject({"clock", "drivers"});
  Scenario s;
  if (const auto clock = root.Field("clock")) s.clock = clock->Clock();
  const Node drivers = root.Required("drivers");
  const auto list = drivers.Elements(64);
  if (list.empty()) drivers.Fail("names no calling driver: nothing to run");
  std::set<std::string> names;
  for (const Node& d : list) {
    d.ExpectObject({"name", "retry", "repeat", "probes"});
    ScenarioDriver driver;
    const Node name = d.Required("name");
    driver.name = DriverName(name);
    if (!names.insert(driver.name).second) name.Fail(name.Describe() + " names two drivers");
    if (const auto retry = d.Field("retry")) driver.retry = ParseRetry(*retry);
    if (const auto repeat = d.Field("repeat")) driver.repeat = repeat->Number(1, 1000000);
    const Node probes = d.Required("probes");
    const auto probeList = probes.Elements(1000);
    if (probeList.empty()) probes.Fail("no probes: this driver has nothing to run");
    for (const Node& p : probeList) driver.probes.push_back(ParseStructuredProbe(p));
    s.drivers.push_back(std::move(driver));
  }
  return s;
}

}  // namespace cli
