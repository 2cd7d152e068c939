#pragma once
// The probes the benchmarks submit, laid out in a calling driver's memory as another
// driver would hand them over.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/caller_memory.h"
#include "platform/far_ptr.h"
#include "platform/machine.h"
#include "qordd/qordd.h"

namespace bench {

// A probe block with a probe text and a product identification, and the sections given.
qordd_probe_block ProbeBlockOf(platform::FarPtr probeText, platform::FarPtr productId, platform::FarPtr data = {});

// The bytes of a declared layout, which holds its numbers low byte first, as the host does.
template <typename Layout>
std::span<const std::uint8_t> BytesOf(const Layout& layout) {
  return {reinterpret_cast<const std::uint8_t*>(&layout), sizeof layout};
}

// A probe in place: its ProbeBlock, the number it goes with, and the memory that
// holds it when the benchmark owns that memory (else the machine does).
struct PlacedProbe {
  platform::FarPtr block;
  std::uint32_t number = 0;
  std::vector<std::unique_ptr<platform::CallerMemory>> memory;
};

// The fullest probe in the structured form of the qordd tool (bench/fullest-probe.json,
// built in): every section, the long product identification, a message with nine
// inserts and its optional text, an error block with its text sub-block and counted
// bytes, a GA alert with subvectors and three cause records whose qualifiers are
// texts and bytes, and a named data block of raw and text items.
extern const char* const kFullestProbe;

// The fullest probe laid out by the tool's own code and placed in the machine's GDT at
// the selectors the tool chooses, as `qordd format` places it; the machine's clock is
// set from it. Needs a bound thread.
PlacedProbe PlaceFullestProbe(platform::Machine& machine);

// A record filled to its 50000 bytes by the raw bytes of `items` data items (1 to
// 300), all of one length but the last, which takes up what is left, when it is
// formatted with `probeNumber`. Needs the driver booted and a bound thread.
PlacedProbe PlaceFullRecordProbe(platform::Machine& machine, int items, std::uint32_t probeNumber);

// A probe whose data block carries `items` raw items (1 to 300) of `length` bytes each.
PlacedProbe PlaceRawItemsProbe(platform::Machine& machine, int items, std::uint32_t length, std::uint32_t probeNumber);

}  // namespace bench
