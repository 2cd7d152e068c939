#pragma once
// `qordd decode` of a record log, record by record: the log is read twice, first to
// count its whole records and find where it ends (the heading and "cut_short" come
// before the records), then to decode and print each as it is read. Neither pass holds
// more than one record, so a log of any length decodes in the same memory.
#include <string>

#include "cli/console.h"
#include "cli/input.h"

namespace cli {

struct LogDecodeOptions {
  bool json = false;
  bool brief = false;
};

// Decodes the log `in` (named `file`) to `out`; answers the exit status. An input that
// cannot be read twice, or a version this tool does not read, is an InputError.
int DecodeLogFile(InputFile& in, const std::string& file, const LogDecodeOptions& options, Console& out);

}  // namespace cli
