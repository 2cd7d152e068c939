#pragma once
// The cases that are no timing pairs; each adds its rows to the summary.
#include <string>

namespace bench {

// Allocations on the driver's paths, over `probes` probes.
void CountAllocations(int probes);

// `qordd format` as a whole process, over `runs` runs; `self` is this binary, which
// times the tool's steps in fresh processes of its own.
void MeasureFormatProcess(const std::string& self, int runs);
// What such a process does: the steps of `qordd format FILE`, once, their seconds
// printed on one line. Answers the exit status.
int FormatSteps(const std::string& file);

// `qordd decode` of record logs as whole processes: beside jq and xxd, and its peak
// memory at two lengths of log.
void MeasureDecodeProcess();

// `qordd decode --follow` as a whole process: from a record's append to the log until
// its line is out, through inotify and through the poll fallback.
void MeasureFollowLatency();

}  // namespace bench
