#pragma once
// The structured probe form: blocks by field name, laid out by the tool into
// segments of the calling driver's memory, with the far pointers between them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "probe/json_input.h"
#include "probe/probe_image.h"
#include "qordd/report_entry.h"

namespace cli {

// A probe's blocks laid out into segments whose selectors are chosen later.
struct ProbeLayout {
  struct Place {
    std::size_t segment = 0;
    std::uint16_t offset = 0;
  };
  struct Pointer {
    Place at;      // where the far pointer is stored
    Place target;  // what it points to
  };
  std::vector<std::vector<std::uint8_t>> segments;
  std::vector<Pointer> pointers;
  Place probeBlock;
  std::uint16_t function = QORDD_FUNCTION_SUBMIT_PROBE;
  std::uint32_t number = 0;

  // The segments' bytes with every far pointer filled in, for these selectors.
  std::vector<std::vector<std::uint8_t>> Resolve(std::span<const std::uint16_t> selectors) const;
};

// One probe: its fields function, number, text, product, message, error, alert, data.
ProbeLayout ParseStructuredProbe(const Node& probe);

// A probe file in the structured form: the probe's fields, and "clock" and "read".
ProbeImage StructuredImage(const Node& root);

}  // namespace cli
