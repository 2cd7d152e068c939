#pragma once
// One probe on the stand-in, as `qordd format` runs it: the caller's segments placed,
// the driver loaded and initialized, the device opened by a reading process on its
// own thread, the report entry called from a calling driver's thread, and one READ
// when a record waits.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "probe/probe_image.h"
#include "qordd/qordd.h"
#include "run/diagnostics.h"

namespace cli {

// The stand-in machine's memory, as the tool boots it: 16 MiB, the most a machine of
// its time had. Segments are placed below it (and their host memory taken) only while
// there is room; `--memory` gives another size.
inline constexpr std::uint64_t kMachineMemory = std::uint64_t{16} << 20;
// What `--memory` takes: a size of whole pages from 4 MiB (the driver, the kernel's
// reserve and a probe's segments) to the 32-bit space.
inline constexpr std::uint64_t kMachineMemoryLeast = std::uint64_t{4} << 20;
inline constexpr std::uint64_t kMachineMemoryMost = std::uint64_t{1} << 32;

// A memory size as messages show it: "16 MiB", "6144 KiB".
std::string MemoryText(std::uint64_t bytes);

struct ProbeOutcome {
  // Why the stand-in could not run the probe; none when it could. It concerns the
  // probe file, which the command names.
  std::optional<std::string> failure;
  platform::FarPtr statusAt;
  bool toolStatus = false;              // the SubmitStatus is the tool's own
  std::optional<std::uint16_t> status;  // word 1 of the SubmitStatus; none when not written
  bool argumentsIntact = true;
  // When no status could be read: the handoff's answer to a call with function code 0,
  // which changes nothing and says whether a record waits (2) or not (5).
  std::optional<std::uint16_t> handoffAnswer;
  bool readIssued = false;
  std::uint16_t readStatus = 0;
  std::uint16_t readCount = 0;
  std::vector<std::uint8_t> record;  // what the READ delivered
  std::vector<Diagnostic> diagnostics;

  bool Delivered() const { return readIssued && readStatus == QORDD_READ_DONE; }
  bool Accepted() const { return status && *status == QORDD_STATUS_ACCEPTED; }
};

// Runs the probe on a machine of `memory` bytes.
ProbeOutcome RunProbe(const ProbeImage& image, bool diagnostics, std::uint64_t memory = kMachineMemory);

}  // namespace cli
