// The reader targets' check that printed JSON reads back, built apart from the code it
// checks: without AddressSanitizer and with a JSON library of its own (its own ABI
// namespace, so that the linker cannot pick the instrumented instances of the code under
// test). Reading back a record's document is the largest cost of an input otherwise,
// and the check is the harness's, not the tool's: the tool's own JSON code stays
// instrumented.
#define NLOHMANN_JSON_NAMESPACE_NO_VERSION 1
#include "fuzz/json_check.h"

#include <nlohmann/json.hpp>

namespace fuzzing {

bool ReadsBackAsJson(std::string_view text) { return nlohmann::json::accept(text); }

}  // namespace fuzzing
