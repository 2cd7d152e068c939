// The probe-file and scenario readers alone, in process: the JSON reader and its
// Node, both forms of probe file, the structured probe's layout, the raw image form,
// and the raw form written back (RawImageText) and read again, which must give the
// same image. The first byte picks the reader: even a probe file, odd a scenario.
// Each input gives a result or exactly one InputError line.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/reader_checks.h"
#include "probe/json_input.h"
#include "probe/probe_file.h"
#include "probe/raw_emit.h"
#include "probe/scenario.h"
#include "probe/structured_probe.h"

namespace {

constexpr const char* kTarget = "fuzz_probe_readers";

bool SameClock(const std::optional<platform::DateTime>& a, const std::optional<platform::DateTime>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return a->year == b->year && a->month == b->month && a->day == b->day && a->hour == b->hour &&
         a->minute == b->minute && a->second == b->second && a->hundredths == b->hundredths;
}

// A segment's data as far as it is not the zeros that end it: the raw form leaves those out.
std::vector<std::uint8_t> Trimmed(std::vector<std::uint8_t> d) {
  while (!d.empty() && d.back() == 0) d.pop_back();
  return d;
}

bool SameImage(const cli::ProbeImage& a, const cli::ProbeImage& b) {
  if (!SameClock(a.clock, b.clock) || a.function != b.function || a.number != b.number || a.probe != b.probe ||
      a.status != b.status || a.readCount != b.readCount || a.segments.size() != b.segments.size())
    return false;
  for (std::size_t i = 0; i < a.segments.size(); ++i) {
    const cli::SegmentImage &s = a.segments[i], &t = b.segments[i];
    if (s.selector != t.selector || s.limit != t.limit || s.access != t.access || s.dpl != t.dpl ||
        Trimmed(s.Bytes()) != Trimmed(t.Bytes()))
      return false;
  }
  return true;
}

// The image written in the raw form and read back.
void RoundTrip(const cli::ProbeImage& image) {
  const std::string text = cli::RawImageText(image);
  cli::ProbeImage again;
  try {
    again = cli::ProbeFromJson(cli::ParseJson(text));
  } catch (const cli::InputError& e) {
    fuzzing::Finding(kTarget, "the raw form written does not read back: " + e.Line("raw") + "\n" + text);
  }
  if (!SameImage(image, again)) fuzzing::Finding(kTarget, "the raw form read back is another image:\n" + text);
}

void ReadScenario(const nlohmann::json& root) {
  const cli::Scenario scenario = cli::ParseScenario(cli::Node(root, ""));
  std::uint64_t probes = 0;
  for (const cli::ScenarioDriver& d : scenario.drivers) {
    probes += static_cast<std::uint64_t>(d.repeat) * d.probes.size();
    for (const cli::ProbeLayout& p : d.probes) {
      // Every pointer lies inside a segment and names one.
      for (const cli::ProbeLayout::Pointer& ptr : p.pointers)
        if (ptr.at.segment >= p.segments.size() || ptr.target.segment >= p.segments.size() ||
            std::size_t{ptr.at.offset} + 4 > p.segments[ptr.at.segment].size())
          fuzzing::Finding(kTarget, "a structured probe's pointer outside its segments");
      const std::vector<std::uint16_t> selectors(p.segments.size(), 0x0100);
      const auto resolved = p.Resolve(selectors);
      if (resolved.size() != p.segments.size()) fuzzing::Finding(kTarget, "Resolve answered another segment count");
    }
  }
  if (scenario.Probes() != probes) fuzzing::Finding(kTarget, "Probes() is not the drivers' probes times their repeats");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t which = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    const nlohmann::json root = cli::ParseJson(text);
    if (which % 2 == 0) {
      RoundTrip(cli::ProbeFromJson(root));
    } else {
      ReadScenario(root);
    }
  } catch (const cli::InputError& e) {
    fuzzing::ExpectOneLine(kTarget, e.Line("input"));
  }
  return 0;
}
