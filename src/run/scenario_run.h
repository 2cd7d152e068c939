#pragma once
// `qordd run`: the driver loaded on the stand-in, a reading process on its own thread
// draining every record into the record log and printing each as it arrives, and the
// scenario's calling drivers on threads of their own submitting their probes.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "probe/scenario.h"
#include "run/probe_run.h"
#include "text/console.h"
#include "text/problem.h"

namespace cli {

struct DriverTally {
  std::string name;
  std::uint64_t probes = 0;  // submitted: probes set out
  std::uint64_t calls = 0;   // report-entry calls, tries included
  std::uint64_t accepted = 0;
  std::uint64_t dropped = 0;                        // given up after refusals with status 1 or 2
  std::uint64_t rejected = 0;                       // refused with another status, which no retry changes
  std::uint64_t notPlaced = 0;                      // its memory could not be built on the stand-in: never called
  std::map<std::uint16_t, std::uint64_t> refusals;  // calls refused, by status
};

struct RunResult {
  std::optional<Problem> failure;  // nothing was run
  std::vector<DriverTally> drivers;
  std::uint64_t delivered = 0;
  std::uint64_t readErrors = 0;
  std::uint64_t logged = 0;        // records written whole to the log, the first `logged` delivered
  std::optional<Problem> logStop;  // why logging stopped, when it did

  DriverTally Total() const;
  // Every probe was placed, every accepted probe delivered, and the log is whole.
  bool Whole() const;
};

struct RunOptions {
  std::optional<std::string> log;
  // The stand-in's memory: its physical addresses end here, and a probe whose segments
  // find no room below it is not placed.
  std::uint64_t memory = kMachineMemory;
  // When given, called with each record as its READ delivered it, and its index from 1,
  // in the order delivered, on the reading process's thread, once the log has it.
  std::function<void(const std::vector<std::uint8_t>& record, std::uint64_t index)> delivered;
};

RunResult RunScenario(const Scenario& scenario, const RunOptions& options, Console& console);

}  // namespace cli
