// The selection's option values alone, in process: Selection::Parse of --record,
// --key and --error-code strings, then what the selection answers of record indices
// and what it keeps of a record. The input is lines: the first byte's low bit says
// whether the first line is a --record value and its next bit sets --anomalies; each
// further line beginning with 'k' is a --key value, with 'e' an --error-code value;
// after an empty line the rest is a record (its first kRecordMost bytes), decoded and
// selected.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "decode/decoder.h"
#include "decode/selection.h"
#include "fuzz/reader_checks.h"

namespace {

constexpr const char* kTarget = "fuzz_selection";
// The record the selection is applied to is cut to this many bytes: the decoder has a
// target of its own, and a whole alert work area would cost this one most of its speed.
constexpr std::size_t kRecordMost = 1024;

struct Input {
  cli::SelectionOptions options;
  std::span<const std::uint8_t> record;
};

Input Split(std::span<const std::uint8_t> bytes, std::uint8_t which) {
  Input in;
  in.options.anomalies = (which & 2) != 0;
  bool first = true;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto nl = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), std::uint8_t{'\n'});
    const std::string line(bytes.begin() + static_cast<std::ptrdiff_t>(at), nl);
    at = static_cast<std::size_t>(nl - bytes.begin()) + 1;
    if (line.empty()) {
      in.record = bytes.subspan(std::min(at, bytes.size()));
      break;
    }
    if (first && (which & 1)) {
      in.options.records = line;
    } else if (line[0] == 'k') {
      in.options.keys.push_back(line.substr(1));
    } else if (line[0] == 'e') {
      in.options.errorCodes.push_back(line.substr(1));
    }
    first = false;
  }
  return in;
}

// What the range answers is one range: After and Beyond agree with Takes.
void CheckRange(const cli::Selection& s) {
  const std::uint64_t probes[] = {0, 1, 2, 3, 7, 100, 0xFFFF, UINT64_MAX - 1, UINT64_MAX};
  for (const std::uint64_t i : probes) {
    if (s.After(i) && s.Takes(i)) fuzzing::Finding(kTarget, "a record both taken and after the range");
    if (i < UINT64_MAX && s.After(i) && !s.After(i + 1))
      fuzzing::Finding(kTarget, "After is not kept by later records");
    if (i < UINT64_MAX && s.After(i) && s.Takes(i + 1)) fuzzing::Finding(kTarget, "a record after the range taken");
    if (const auto beyond = s.Beyond(i)) {
      fuzzing::ExpectOneLine(kTarget, *beyond);
      if (!s.ReachesPast(i)) fuzzing::Finding(kTarget, "Beyond a count the range does not reach past");
    }
  }
  if (s.Takes(0)) fuzzing::Finding(kTarget, "record 0 taken: records count from 1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Input in = Split(std::span(data + 1, size - 1), data[0]);
  cli::Selection s;
  try {
    s = cli::Selection::Parse(in.options);
  } catch (const cli::OptionError& e) {
    const std::string& subject = e.problem.subject;
    if (subject != "--record" && subject != "--key" && subject != "--error-code")
      fuzzing::Finding(kTarget, "an option error about " + subject);
    fuzzing::ExpectOneLine(kTarget, e.problem.Line());
    return 0;
  }
  CheckRange(s);
  if (in.options.records && in.options.records->find('-') == std::string::npos) {
    // N alone: exactly record N.
    std::uint64_t n = 0;
    for (std::uint64_t i = 1; i < 1000 && n == 0; ++i)
      if (s.Takes(i)) n = i;
    if (n != 0 && (s.Takes(n + 1) || !s.After(n + 1))) fuzzing::Finding(kTarget, "--record N takes more than N");
  }
  cli::Record record = cli::DecodeRecord(in.record.first(std::min(in.record.size(), kRecordMost)));
  const bool shown = s.Apply(record);
  for (const cli::Entry& e : record.entries) {
    if (s.Anomalies() && e.item.Sound()) fuzzing::Finding(kTarget, "--anomalies kept a sound entry");
  }
  if (shown && record.entries.empty() && !(s.Anomalies() && !record.anomalies.empty()) &&
      (!in.options.keys.empty() || !in.options.errorCodes.empty() || s.Anomalies()))
    fuzzing::Finding(kTarget, "an empty selection said to be shown");
  return 0;
}
