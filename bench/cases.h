#pragma once
// The cases that are no timing pairs; each adds its rows to the summary.
namespace bench {

// Allocations on the driver's paths, over `probes` probes.
void CountAllocations(int probes);

}  // namespace bench
