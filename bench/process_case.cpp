// `qordd format` of the fullest probe's structured form as a whole process, and how
// its time divides. The process is timed from spawn to exit, beside a process that
// does nothing. The tool's three steps are timed by calling the routines the command
// calls, once each, in a fresh process of this binary (--format-steps=FILE), so that
// they run as cold as in the tool; what is left over is the process's own start and
// exit.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cases.h"
#include "decode/decoder.h"
#include "probe/probe_file.h"
#include "probes.h"
#include "process.h"
#include "render/render.h"
#include "report.h"
#include "run/probe_run.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The probe file the tool reads: the built-in fullest probe, written out.
std::string WriteProbeFile() {
  char path[] = "/tmp/qordd_bench_fullest_XXXXXX.json";
  const int fd = mkstemps(path, 5);
  if (fd < 0) return {};
  const std::string text = kFullestProbe;
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written ? path : std::string{};
}

std::string Share(double part, double whole) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s (%.0f%% of the process)", FormatSeconds(part).c_str(), 100 * part / whole);
  return buf;
}

void NotMeasured(const std::string& why) {
  AddRow({"7", "qordd format of the fullest probe's structured form, as a whole process", "-", "-",
          "not measured: " + why, "- (no limit set)", "n/a"});
}

}  // namespace

int FormatSteps(const std::string& file) {
  auto t = Clock::now();
  const cli::ProbeImage image = cli::LoadProbeFile(file);
  const double reading = Since(t);
  t = Clock::now();
  const cli::ProbeOutcome outcome = cli::RunProbe(image, false);
  const double running = Since(t);
  if (!outcome.Delivered()) return 1;
  std::FILE* devNull = std::fopen("/dev/null", "w");
  if (devNull == nullptr) return 1;
  t = Clock::now();
  const std::string text = cli::RecordText(cli::DecodeRecord(outcome.record), false);
  std::fputs(text.c_str(), devNull);
  std::fflush(devNull);
  const double output = Since(t);
  std::fclose(devNull);
  std::printf("%.9f %.9f %.9f\n", reading, running, output);
  return 0;
}

void MeasureFormatProcess(const std::string& self, int runs) {
  const std::string file = WriteProbeFile();
  if (file.empty()) {
    NotMeasured("the probe file could not be written");
    return;
  }
  std::vector<double> whole, nothing, reading, running, output;
  bool failed = false;
  for (int i = 0; i < runs && !failed; ++i) {
    // The three in turn, so that the machine's load falls on each alike.
    const Exit tool = RunProcess({QORDD_TOOL, "format", file});
    const Exit idle = RunProcess({"/bin/true"});
    std::string steps;
    const Exit stepsRun = RunProcess({self, "--format-steps=" + file}, {.capture = &steps});
    double r = 0, s = 0, o = 0;
    if (!tool.ok || !idle.ok || !stepsRun.ok || std::sscanf(steps.c_str(), "%lf %lf %lf", &r, &s, &o) != 3) {
      failed = true;
      break;
    }
    whole.push_back(tool.seconds);
    nothing.push_back(idle.seconds);
    reading.push_back(r);
    running.push_back(s);
    output.push_back(o);
  }
  std::remove(file.c_str());
  if (failed) {
    NotMeasured("qordd format did not run the fullest probe to a delivered record");
    return;
  }

  const double w = Median(whole), n = Median(nothing), r = Median(reading), s = Median(running), o = Median(output);
  // Each run's tool beside the idle process run next to it: the spread of the ratio.
  std::vector<double> ratios;
  for (std::size_t i = 0; i < whole.size(); ++i) ratios.push_back(whole[i] / nothing[i]);
  const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
  char ratio[64];
  std::snprintf(ratio, sizeof ratio, "%.1fx (%.1fx to %.1fx)", Median(ratios), *lo, *hi);
  const std::string none = "- (no limit set)";
  AddRow({"7", "qordd format of the fullest probe's structured form, as a whole process", FormatSeconds(w),
          "a process that does nothing (/bin/true): " + FormatSeconds(n), ratio, none, "n/a"});
  AddRow(
      {"7a", "of which reading the file: read, parse and lay out (LoadProbeFile)", Share(r, w), "-", "-", none, "n/a"});
  AddRow({"7b", "of which the run on the stand-in: boot, reader, report entry, READ (RunProbe)", Share(s, w), "-", "-",
          none, "n/a"});
  AddRow(
      {"7c", "of which the output: decode and render the record (to /dev/null)", Share(o, w), "-", "-", none, "n/a"});
  AddRow({"7d", "of which the process's own start and exit: the rest", Share(std::max(0.0, w - r - s - o), w), "-", "-",
          none, "n/a"});
}

}  // namespace bench
