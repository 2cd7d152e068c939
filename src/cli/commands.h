#pragma once
// The tool's commands; each answers the process's exit status.
#include <optional>
#include <string>
#include <vector>

#include "decode/selection.h"
#include "text/exit_status.h"

namespace cli {

// How a command's text for people looks.
struct TextOptions {
  bool hexOffsets = false;     // offsets in the record, the work area and the log in hexadecimal
  std::string color = "auto";  // auto (on a terminal), always or never
};

struct FormatOptions {
  std::string file;
  std::optional<std::string> output;
  bool json = false;
  bool diagnostics = false;
  std::optional<std::string> emitRaw;  // write the probe's raw image here ("-": standard output), run nothing
  bool jsonl = false;
  bool entries = false;
  SelectionOptions selection;
  bool quiet = false;  // nothing printed: the exit status answers
  TextOptions text;
  std::optional<std::string> memory;  // the stand-in's memory size, as given (--memory)
};
int Format(const FormatOptions& options);

struct DecodeOptions {
  std::vector<std::string> files;  // decoded one after another, each as if alone
  bool json = false;
  bool brief = false;
  bool summary = false;
  bool jsonl = false;
  bool entries = false;
  SelectionOptions selection;
  bool quiet = false;  // nothing printed: the exit status answers
  TextOptions text;
  bool follow = false;
  std::optional<std::uint64_t> last;  // --follow -n: of the records already there, the last N
  bool diagnostics = false;
};
int Decode(const DecodeOptions& options);

struct RunCommandOptions {
  std::optional<std::string> scenario;
  std::optional<std::string> log;
  bool quiet = false;  // only the summary
  bool json = false;   // only the summary, as JSON
  TextOptions text;
  std::optional<std::string> view;    // write the page of the delivered records here
  std::optional<std::string> memory;  // the stand-in's memory size, as given (--memory)
};
int Run(const RunCommandOptions& options);

// `qordd view`: the page of the records of record files and logs.
struct ViewCommandOptions {
  std::vector<std::string> files;
  std::string output = "-";
};
int View(const ViewCommandOptions& options);

}  // namespace cli
