#pragma once
// A file the tool writes whole or not at all: `format --output`.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "text/problem.h"

namespace cli {

// Writes `bytes` as the file at `path`: into a temporary file in the same folder that
// is renamed into place once every byte is written and the file closed, so that a
// failure leaves no partial file (and an earlier file of that name as it was). A path
// that names something other than a regular file (a device, a pipe) is written in
// place, since there is no file to replace; "-" is standard output. None when done,
// else why not.
std::optional<Problem> WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace cli
