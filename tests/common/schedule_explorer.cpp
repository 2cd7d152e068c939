#include "common/schedule_explorer.h"

#include <cstdlib>
#include <sstream>

namespace testing_support {

namespace {

using platform::Decision;

// A window's option other than going on is a preemption.
unsigned Preempts(const Decision& d) { return d.choice.Preemptive() && d.taken != 0 ? 1 : 0; }

unsigned Cost(const std::vector<Decision>& decisions) {
  unsigned cost = 0;
  for (const Decision& d : decisions) cost += Preempts(d);
  return cost;
}

// The prefix of the next schedule in depth-first order within `bound`: the last choice
// that can take its next option, with the choices before it as they were. None when
// every schedule below the ones run has been run.
bool Next(const std::vector<Decision>& decisions, unsigned bound, std::vector<unsigned>& prefix) {
  unsigned before = Cost(decisions);  // the cost of the choices before the i-th, as i goes down
  for (std::size_t i = decisions.size(); i-- > 0;) {
    const Decision& d = decisions[i];
    before -= Preempts(d);
    if (d.taken + 1 >= d.choice.options) continue;
    const unsigned added = d.choice.Preemptive() && d.taken == 0 ? 1 : 0;
    if (before + added > bound) continue;
    prefix.resize(i + 1);
    for (std::size_t j = 0; j < i; ++j) prefix[j] = decisions[j].taken;
    prefix[i] = d.taken + 1;
    return true;
  }
  return false;
}

// A run that does not make the choices its prefix was taken from is not fixed by its
// choices: nothing it found could be replayed.
std::string Unrepeatable(const std::vector<Decision>& before, const std::vector<Decision>& now, std::size_t prefix) {
  for (std::size_t i = 0; i + 1 < prefix; ++i) {
    if (i >= now.size() || now[i].choice.options != before[i].choice.options ||
        now[i].choice.kind != before[i].choice.kind) {
      return "the run is not repeatable: choice " + std::to_string(i) + " differs between two runs of one prefix";
    }
  }
  return {};
}

std::size_t Number(const char* name, std::size_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  return *end == '\0' ? static_cast<std::size_t>(v) : fallback;
}

}  // namespace

ExploreBounds BoundsFromEnvironment(ExploreBounds b) {
  b.preemptions = static_cast<unsigned>(Number("QORDD_EXPLORE_PREEMPTIONS", b.preemptions));
  b.schedules = Number("QORDD_EXPLORE_SCHEDULES", b.schedules);
  b.time = std::chrono::seconds(Number("QORDD_EXPLORE_SECONDS", static_cast<std::size_t>(b.time.count() / 1000)));
  return b;
}

Exploration Explore(const ScheduledRun& run, const ExploreBounds& bounds) {
  Exploration e;
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&] { return std::chrono::steady_clock::now() - start; };
  bool stopped = false;
  for (unsigned bound = 0; bound <= bounds.preemptions && !stopped; ++bound) {
    std::vector<unsigned> prefix;
    std::vector<Decision> previous;
    for (;;) {
      platform::ReplayChooser chooser(prefix);
      std::vector<std::string> faults = run(chooser);
      const std::vector<Decision>& decisions = chooser.Decisions();
      if (std::string u = Unrepeatable(previous, decisions, prefix.size()); !u.empty()) faults.push_back(u);
      // At each bound only the schedules that reach it are new.
      if (bound == 0 || Cost(decisions) == bound) ++e.schedules;
      e.longest = std::max(e.longest, decisions.size());
      if (!faults.empty()) {
        e.failing = platform::ScheduleText(decisions);
        e.faults = std::move(faults);
        stopped = true;
        break;
      }
      if (!Next(decisions, bound, prefix)) {
        e.deepest = bound;
        break;
      }
      previous = decisions;
      if (bound > bounds.whole && (e.schedules >= bounds.schedules || elapsed() >= bounds.time)) {
        stopped = true;
        break;
      }
    }
  }
  e.complete = !stopped;
  e.seconds = std::chrono::duration<double>(elapsed()).count();
  return e;
}

std::vector<std::string> Replay(const ScheduledRun& run, const std::string& schedule) {
  std::vector<unsigned> choices;
  if (!platform::ParseSchedule(schedule, choices)) return {"not a schedule: " + schedule};
  platform::ReplayChooser chooser(choices);
  return run(chooser);
}

std::string Describe(const Exploration& e) {
  std::ostringstream s;
  s << e.schedules << " schedules in " << e.seconds << " s: every one with up to " << e.deepest
    << (e.deepest == 1 ? " preemption" : " preemptions") << (e.complete ? "" : ", then stopped at the bounds")
    << "; at most " << e.longest << " choices in a run";
  if (!e.failing.empty()) {
    s << "; fails under schedule \"" << e.failing << "\":";
    for (const auto& f : e.faults) s << "\n  " << f;
  }
  return s.str();
}

}  // namespace testing_support
