#pragma once
// What the alert builder did with a probe's alert block, and why, read back from the
// work area a record carries: the block's form, what each subvector was filed as,
// where the alert type, description code and probable causes came from, which causes
// were given and which were defaults, how the qualifiers were handed out, and the
// builder's diagnostics the work area shows. The block itself is not in the record:
// where the work area cannot tell the block's value from a default, the step says both.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "decode/decoder.h"
#include "qordd/alert_block.h"

namespace cli {

struct BuildStep {
  std::string step;                    // stable, for JSON: what the builder decided
  std::string text;                    // for people
  std::optional<std::uint16_t> code;   // the builder's diagnostic the step shows it reported
  std::optional<std::uint16_t> value;  // its value, where the work area shows it
  std::size_t at = 0;                  // where the work area shows it
};

// The caller's alert block header, where the tool has it (`format` has the probe): the
// steps then tell the block's values from the defaults.
using AlertHeader = std::optional<qordd_alert_header>;

// The steps of one build, from the work area's bytes; a work area shorter than the
// whole is not read back.
std::vector<BuildStep> ReadBackBuild(std::span<const std::uint8_t> area, const AlertHeader& block = {});

// Each work area of a record read back, as text lines below a heading; empty for a
// record without one.
std::string BuildStepsText(const Record& record, const AlertHeader& block = {});
// The same as a JSON array of steps, each with its offset in the record.
nlohmann::json BuildStepsJson(const Record& record, const AlertHeader& block = {});

}  // namespace cli
