#pragma once
// "-" in place of a file name: standard input where the tool reads, standard output
// where it writes, so that the tool can stand in a pipe.
#include <string>
#include <string_view>

namespace cli {

inline bool IsStandardStream(std::string_view file) { return file == "-"; }

// What messages call the file: the stream by its name, since "-" says nothing there.
inline std::string InputName(const std::string& file) { return IsStandardStream(file) ? "standard input" : file; }
inline std::string OutputName(const std::string& file) { return IsStandardStream(file) ? "standard output" : file; }

}  // namespace cli
