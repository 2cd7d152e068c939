#pragma once
// The records the qordd binary printed, as the tests of the binary compare them between
// a run, its log and a decode.
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace binrun {

// The records a run printed, or a decode of its log printed, one block of entry lines
// each, without the record column that begins each line of a log's record.
inline std::vector<std::string> RecordBlocks(const std::string& text) {
  std::vector<std::string> blocks;
  std::istringstream in(text);
  std::string line;
  bool inside = false, column = false;
  while (std::getline(in, line)) {
    if (line.starts_with("record ") && line.size() > 7 && std::isdigit(static_cast<unsigned char>(line[7]))) {
      blocks.emplace_back(line.substr(line.find(": ")));  // without the record's number and log offset
      inside = true;
      column = false;
    } else if (line.empty()) {
      inside = false;
    } else if (inside) {
      if (line.starts_with("record offset")) column = true;
      blocks.back() += "\n" + (column ? line.substr(7) : line);
    }
  }
  return blocks;
}

}  // namespace binrun
