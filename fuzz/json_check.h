#pragma once
#include <string_view>

namespace fuzzing {

// Whether `text` is one JSON document.
bool ReadsBackAsJson(std::string_view text);

}  // namespace fuzzing
