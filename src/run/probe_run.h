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

ProbeOutcome RunProbe(const ProbeImage& image, bool diagnostics);

}  // namespace cli
