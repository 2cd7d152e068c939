// The command-line tool's readers over any bytes: probe files (both forms), scenarios,
// record logs and records. Each input gives a result or one clear error (an
// InputError, or a log's error text); anything else escaping, or a fault, is a crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "decode/alert_build.h"
#include "decode/decoder.h"
#include "decode/record_log.h"
#include "probe/json_input.h"
#include "probe/probe_file.h"
#include "probe/scenario.h"
#include "render/render.h"

namespace {

void ReadJsonForms(const std::string& text, std::uint8_t which) {
  try {
    const nlohmann::json root = cli::ParseJson(text);
    if (which % 2 == 0) {
      cli::ProbeFromJson(root);
    } else {
      cli::ParseScenario(cli::Node(root, ""));
    }
  } catch (const cli::InputError& e) {
    if (e.Line("input").find('\n') != std::string::npos) {
      std::fputs("cli readers fuzz: an error of more than one line\n", stderr);
      std::abort();
    }
  }
}

void ReadBinaryForms(std::span<const std::uint8_t> bytes) {
  std::string error;
  if (const auto log = cli::ReadLog(bytes, error)) {
    for (const cli::LogRecord& r : log->records) cli::RecordText(cli::DecodeRecord(r.bytes), false);
  }
  const cli::Record record = cli::DecodeRecord(bytes);
  cli::RecordText(record, false);
  cli::RecordJsonText(record, {}, nlohmann::json::object());
  cli::BuildStepsText(record);  // the alert build read back from whatever work area the bytes hold
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t which = data[0];
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  if (which < 0x80) {
    ReadJsonForms(std::string(rest.begin(), rest.end()), which);
  } else {
    ReadBinaryForms(rest);
  }
  return 0;
}
