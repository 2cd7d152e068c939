#pragma once
// A scenario for `qordd run`: calling drivers, each with its probes in the structured
// form and what it does when the report entry refuses one with status 1 or 2.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "probe/json_input.h"
#include "probe/structured_probe.h"

namespace cli {

struct RetryPolicy {
  std::uint32_t tries = 100;  // calls per probe at most; 1 drops a probe at its first refusal
  std::uint32_t pauseMs = 1;  // between two tries; 0 only yields
};

struct ScenarioDriver {
  std::string name;
  RetryPolicy retry;
  std::uint32_t repeat = 1;  // the list of probes is submitted this many times
  std::vector<ProbeLayout> probes;
};

struct Scenario {
  std::optional<platform::DateTime> clock;
  std::vector<ScenarioDriver> drivers;

  std::uint64_t Probes() const;  // what the drivers set out to submit
};

Scenario ParseScenario(const Node& root);
// The scenario in `file`, or the built-in one without; InputError on anything unusable.
Scenario LoadScenario(const std::optional<std::string>& file);

// The scenario `qordd run` runs when none is named.
extern const char* const kDefaultScenarioText;
extern const char* const kDefaultScenarioName;

}  // namespace cli
