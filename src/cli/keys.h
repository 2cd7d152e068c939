#pragma once
// `qordd keys`: every key a record's entries may have, with its number, name and
// meaning, and every error code of an error entry with its meaning; as text or JSON.
#include <string>

namespace cli {

struct KeysOptions {
  bool json = false;
};
int Keys(const KeysOptions& options);

// The text and the JSON document `qordd keys` prints.
std::string KeysText();
std::string KeysJson();

}  // namespace cli
