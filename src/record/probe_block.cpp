#include "record/probe_block.h"

#include "support/far_memory.h"

namespace record {

ProbeBlock ReadProbeBlock(support::FarPtr block) {
  ProbeBlock b{};
  if (support::ReachableLength(block) >= sizeof(ProbeBlock)) support::CopyFromFar(&b, block, sizeof b);
  return b;
}

}  // namespace record
