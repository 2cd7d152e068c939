#pragma once
// Probe files of either form: the raw image form (it has "segments" or "call") and
// the structured form (the probe by field names).
#include <string>

#include "probe/probe_image.h"

namespace cli {

ProbeImage LoadProbeFile(const std::string& file);  // InputError on anything unusable
ProbeImage ProbeFromJson(const nlohmann::json& root);

}  // namespace cli
