#pragma once
// A file the tool writes whole or not at all: `format --output`.
#include <cstdint>
#include <functional>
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

// Writes a file too large to hold in memory as WriteWholeFile does, its bytes put in
// order by `produce`, which answers 0, or the errno of what failed (a `put` that
// failed answers its own, and then `produce` stops).
using PutBytes = std::function<int(std::span<const std::uint8_t>)>;
std::optional<Problem> WriteWholeFileFrom(const std::string& path, const std::function<int(const PutBytes&)>& produce);

}  // namespace cli
