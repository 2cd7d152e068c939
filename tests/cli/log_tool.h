#pragma once
// What the tests of `decode --summary` and `decode --follow` share: records and logs
// made byte by byte, and the qordd binary run on them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "binary_run.h"
#include "decode/record_log.h"

namespace logtool {

namespace fs = std::filesystem;

using binrun::Made;
using binrun::Ran;
using binrun::Scratch;
using binrun::Slurp;
using binrun::Write;

// Runs the binary with `args` (a shell's words); standard input from nothing, or
// through a pipe from the file `piped`.
inline Ran Qordd(const std::string& args, const std::string& piped = "") {
  if (piped.empty()) return binrun::Qordd(args);
  return binrun::Qordd(args, binrun::After("cat " + piped + " | ", ""));
}

inline std::string Word32(std::uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v >> 16 & 0xFF),
          static_cast<char>(v >> 24)};
}

// An entry: its length and key, then its data.
inline std::string Entry(std::uint32_t key, const std::string& data) {
  return Word32(static_cast<std::uint32_t>(8 + data.size())) + Word32(key) + data;
}
inline std::string Text(const std::string& chars) { return chars + '\0'; }

// The log's header, and a record as the log frames it.
inline std::string LogHeader() { return std::string(cli::kLogMagic, sizeof cli::kLogMagic) + Word32(cli::kLogVersion); }
inline std::string Framed(const std::string& record) {
  return Word32(static_cast<std::uint32_t>(record.size())) + record;
}
inline std::string Log(const std::vector<std::string>& records) {
  std::string log = LogHeader();
  for (const std::string& r : records) log += Framed(r);
  return log;
}

// A record the driver delivered for examples/probe-alert.json: alert type 0x02,
// description code 0x3100.
inline std::string AlertRecord() { return Slurp(std::string(QORDD_TEST_DIR) + "/fixtures/alert-record.bin"); }

// The contents mask, then two error entries: codes 0x0301 and 0x0504.
inline std::string ErrorRecord() {
  return Entry(0x0118, Text("6")) + Entry(0x0901, Text("301584d")) + Entry(0x0901, Text("5040051"));
}
inline std::string EmptyAlertRecord() { return Entry(0x0118, Text("202")) + Entry(0x0401, ""); }
// An error entry whose code is none of the formatter's: counted, and an anomaly.
inline std::string UnknownCodeRecord() { return Entry(0x0118, Text("6")) + Entry(0x0901, Text("99990000")); }

}  // namespace logtool
