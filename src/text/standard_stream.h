#pragma once
// "-" in place of a file name: standard input where the tool reads, standard output
// where it writes, so that the tool can stand in a pipe.
#include <string>
#include <string_view>

namespace cli {

inline bool IsStandardStream(std::string_view file) { return file == "-"; }

// A path the tool writes that names standard output: "-", or one of the names of its
// descriptor. Each is written as "-" is, on descriptor 1, never opened or replaced.
inline bool IsStandardOutput(std::string_view file) {
  return file == "-" || file == "/dev/stdout" || file == "/dev/fd/1" || file == "/proc/self/fd/1";
}

// What messages call the file: the stream by its name, since "-" says nothing there.
inline std::string InputName(const std::string& file) { return IsStandardStream(file) ? "standard input" : file; }
inline std::string OutputName(const std::string& file) { return IsStandardOutput(file) ? "standard output" : file; }

}  // namespace cli
