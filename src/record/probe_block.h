#pragma once
// The calling driver's parameter block, as the interface lays it out.
#include <bit>

#include "qordd/probe_block.h"
#include "support/far_ptr.h"

namespace record {

// The caller's blocks are copied out of its memory as they lie and read through the
// interface's structures, whose fields are in the processor's byte order: low byte first.
static_assert(std::endian::native == std::endian::little);

// A far pointer of the caller's blocks as the driver holds it.
constexpr support::FarPtr Far(const qordd_far_ptr& p) { return support::FarPtr{p.offset, p.selector}; }

// The block as the formatter works with it. A pointer to fewer than 24 readable
// bytes gives a block of null pointers: nothing is read from it.
qordd_probe_block ReadProbeBlock(support::FarPtr block);

}  // namespace record
