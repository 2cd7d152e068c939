#pragma once
// `qordd decode --summary`: a record file or a record log summed up and printed.
#include <string>

#include "decode/selection.h"
#include "text/console.h"
#include "text/input_file.h"

namespace cli {

// Sums up what `selection` keeps of the record file or record log `in` (named `file`)
// and prints the summary to `out`; answers the exit status: done when nothing counted
// was cut short or found at fault, and the selection's records were all there. An
// unreadable input, or a log version this tool does not read, is an InputError.
int SummarizeRecordFile(InputFile& in, const std::string& file, bool json, const Selection& selection, Console& out);

}  // namespace cli
