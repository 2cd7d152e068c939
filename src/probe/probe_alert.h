#pragma once
// The alert block header a probe image brings, as the tool reads it from the image
// itself: `format --diagnostics` tells by it what the builder took from the block and
// what it defaulted.
#include <optional>

#include "probe/probe_image.h"
#include "qordd/alert_block.h"

namespace cli {

// The header the ProbeBlock's alert pointer leads to; none when the probe has no
// alert, or a pointer or the header's 25 bytes lie outside the image's segments.
std::optional<qordd_alert_header> AlertHeaderOf(const ProbeImage& image);

}  // namespace cli
