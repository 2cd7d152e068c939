#include "record/probe_block.h"

#include "support/reached.h"

namespace record {

qordd_probe_block ReadProbeBlock(support::FarPtr block) {
  const auto b = support::ProbeFixed<qordd_probe_block>(block);
  return b ? b->Copy() : qordd_probe_block{};
}

}  // namespace record
