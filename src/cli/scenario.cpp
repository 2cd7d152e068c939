#include "cli/scenario.h"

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
    if (n.Text() != "drop") n.Fail("\"" + n.Text() + "\" is not a policy (\"drop\", or {\"tries\": N, \"pause_ms\": M})");
    r.tries = 1;
    r.pauseMs = 0;
    return r;
  }
  n.ExpectObject({"tries", "pause_ms"});
  if (const auto tries = n.Field("tries")) {
    r.tries = tries->Number(1000000);
    if (r.tries == 0) tries->Fail("0 is out of range (1 to 1000000): a probe is tried at least once");
  }
  if (const auto pause = n.Field("pause_ms")) r.pauseMs = pause->Number(60000);
  return r;
}

}  // namespace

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
    driver.name = name.Text();
    if (driver.name.empty() || driver.name.size() > 16) name.Fail("a driver's name is 1 to 16 characters");
    if (!names.insert(driver.name).second) name.Fail("\"" + driver.name + "\" names two drivers");
    if (const auto retry = d.Field("retry")) driver.retry = ParseRetry(*retry);
    if (const auto repeat = d.Field("repeat")) {
      driver.repeat = repeat->Number(1000000);
      if (driver.repeat == 0) repeat->Fail("0 is out of range (1 to 1000000)");
    }
    const Node probes = d.Required("probes");
    const auto probeList = probes.Elements(1000);
    if (probeList.empty()) probes.Fail("no probes: this driver has nothing to run");
    for (const Node& p : probeList) driver.probes.push_back(ParseStructuredProbe(p));
    s.drivers.push_back(std::move(driver));
  }
  return s;
}

}  // namespace cli
