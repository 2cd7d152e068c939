#include "record/probe_block.h"

#include "support/far_memory.h"

namespace record {

qordd_probe_block ReadProbeBlock(support::FarPtr block) {
  qordd_probe_block b{};
  if (support::ReachableLength(block) >= sizeof b) support::CopyFromFar(&b, block, sizeof b);
  return b;
}

}  // namespace record
