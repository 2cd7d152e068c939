#include "cli/keys.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "decode/record_tables.h"
#include "text/console.h"
#include "text/exit_status.h"
#include "text/hex_text.h"

namespace cli {

std::string KeysText() {
  std::string out = "Keys (--key takes the number or the name):\n";
  for (const KeyInfo& k : kKeys) {
    char line[160];
    std::snprintf(line, sizeof line, "  %s  %-22s %s\n", HexWord(k.key).c_str(), k.name, k.label);
    out += line;
  }
  out += "\nError codes of the error entries, key 0x0901 (--error-code takes the number):\n";
  for (const CodeInfo& c : kErrorCodes) out += "  " + HexWord(c.code) + "  " + c.meaning + "\n";
  return out;
}

std::string KeysJson() {
  nlohmann::ordered_json keys = nlohmann::ordered_json::array();
  for (const KeyInfo& k : kKeys) keys.push_back({{"key", HexWord(k.key)}, {"name", k.name}, {"label", k.label}});
  nlohmann::ordered_json codes = nlohmann::ordered_json::array();
  for (const CodeInfo& c : kErrorCodes) codes.push_back({{"code", HexWord(c.code)}, {"meaning", c.meaning}});
  return nlohmann::ordered_json{{"keys", keys}, {"error_codes", codes}}.dump(2) + "\n";
}

int Keys(const KeysOptions& options) {
  Console console(stdout, nullptr);
  console.Print(options.json ? KeysJson() : KeysText());
  if (const auto failure = console.Failure()) {
    Tell(*failure);
    return kExitNotDone;
  }
  return kExitDone;
}

}  // namespace cli
