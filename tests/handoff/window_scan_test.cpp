// The handoff under interrupts taken at every window where the processor could take
// one: a READ, a submission, and the two racing, each interrupted by another driver's
// probe, a wake-up or a signal.
#include "common/window_scan.h"

#include <gtest/gtest.h>

namespace {

using testing_support::ScanCall;
using testing_support::ScanSide;

struct ScanCase {
  const char* name;
  ScanSide side;
  ScanCall call;
  unsigned fewestWindows;  // so that a scan that reaches nothing cannot pass
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class WindowScan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(WindowScan, EveryAcceptedProbeIsDeliveredOnceAndNothingIsLeftWaiting) {
  const ScanCase& c = GetParam();
  const auto outcome = testing_support::ScanWindows(c.side, c.call);
  RecordProperty("windows", static_cast<int>(outcome.windows));
  EXPECT_GE(outcome.windows, c.fewestWindows);
  for (const auto& f : outcome.faults) ADD_FAILURE() << f;
}

// A READ interrupted by another driver's probe is a submission racing the READ on the
// reader's side; a submission interrupted by one races it on the caller's side.
INSTANTIATE_TEST_SUITE_P(
    Handoff, WindowScan,
    ::testing::Values(ScanCase{"ReadRacedByAProbe", ScanSide::Reader, ScanCall::Probe, 20},
                      ScanCase{"ReadWokenAtInterruptTime", ScanSide::Reader, ScanCall::ProcRun, 20},
                      ScanCase{"ReadSignalled", ScanSide::Reader, ScanCall::Signal, 20},
                      ScanCase{"SubmissionRacedByAProbe", ScanSide::Submitter, ScanCall::Probe, 40},
                      ScanCase{"SubmissionWithAWakeUpAtInterruptTime", ScanSide::Submitter, ScanCall::ProcRun, 40},
                      ScanCase{"SubmissionWithTheReaderSignalled", ScanSide::Submitter, ScanCall::Signal, 40},
                      ScanCase{"SubmissionWithTheReaderWokenWithNoEvent", ScanSide::Submitter, ScanCall::SpuriousWake,
                               40}),
    [](const ::testing::TestParamInfo<ScanCase>& param) { return std::string(param.param.name); });

}  // namespace
