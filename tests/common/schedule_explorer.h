#pragma once
// The schedule explorer: a scenario run on one processor again and again, once for
// every schedule with at most a given number of preemptions (an interrupt taken, a
// wake-up with no event, a thread given the processor in its own code), the fewest
// first; the free choices (which ready thread runs when one blocks, yields or leaves)
// are all explored at every bound. Each run is a fresh machine; a run is fixed by its
// choices alone, so the first failing schedule is printed as text that Replay runs
// again.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/one_processor.h"

namespace testing_support {

// One run of a scenario under the choices the chooser makes: what went wrong in it.
using ScheduledRun = std::function<std::vector<std::string>(platform::Chooser&)>;

// What the default test run explores: every schedule with up to two preemptions, or as
// many as fit in a few seconds of a loaded machine. A longer bound runs by hand
// (scripts/explore.sh).
struct ExploreBounds {
  unsigned preemptions = 2;
  unsigned whole = 1;            // every schedule up to this many preemptions runs, whatever the caps below
  std::size_t schedules = 5000;  // at most this many new schedules, however many the bound allows
  std::chrono::milliseconds time{10000};
};

// The bounds of the default test run, unless QORDD_EXPLORE_PREEMPTIONS,
// QORDD_EXPLORE_SCHEDULES or QORDD_EXPLORE_SECONDS say otherwise (scripts/explore.sh).
ExploreBounds BoundsFromEnvironment(ExploreBounds defaults);

struct Exploration {
  std::size_t schedules = 0;  // runs, each a schedule not run before
  unsigned deepest = 0;       // the bound whose schedules were all run; the next was begun
  bool complete = false;      // every schedule within the bounds was run
  double seconds = 0;
  std::string failing;              // the first failing schedule (ScheduleText)
  std::vector<std::string> faults;  // what went wrong in it
  std::size_t longest = 0;          // the most choices one run made
};

Exploration Explore(const ScheduledRun& run, const ExploreBounds& bounds);
// One run under a schedule that Explore printed.
std::vector<std::string> Replay(const ScheduledRun& run, const std::string& schedule);

// One line for a test's output: the counts and time, and the failing schedule if any.
std::string Describe(const Exploration& e);

}  // namespace testing_support
