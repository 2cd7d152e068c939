#pragma once
// Names for the cases of a parameterised test, made from the words that say what each
// case is: the test's name then reads as the case does, and CTest can select it.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace casename {

// Letters and digits as they are, apostrophes left out, and each run of anything else
// between two words one underscore: "a log's header, cut" is a_logs_header_cut.
inline std::string Identifier(std::string_view words) {
  std::string name;
  bool apart = false;
  for (const char c : words) {
    if (c == '\'') continue;
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      apart = true;
      continue;
    }
    if (apart && !name.empty()) name += '_';
    name += c;
    apart = false;
  }
  return name;
}

// The last argument of INSTANTIATE_TEST_SUITE_P for cases that say what they are in
// their field `what`.
struct ByWhat {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return Identifier(info.param.what);
  }
};

}  // namespace casename
