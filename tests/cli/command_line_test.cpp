// The command line the parser does not take: the word named, with its nearest match,
// in the tool's one message style, and the help to read named for the command.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "binary_run.h"
#include "decode/record_tables.h"

namespace {

using binrun::Qordd;
using binrun::Ran;

// Runs the real binary and checks what it answers, in two tests. The first feeds it command lines
// it must refuse and compares exit status and both output streams exactly. The second takes the
// JSON listing of keys and error codes as its source, looks up each entry in the text listing,
// then passes it back to decode as a filter.
struct Mistake {
  const char* args;
  const char* told;  // the whole of standard error
};

TEST(CommandLine, AWordNotTakenIsNamedWithItsNearestMatchAndTheHelpToRead) {
  // The suggestion depends on where the word stands: --lgo before a command gets none, after run
  // it gets --log. A value is left out of the message, so --lgo=x.log is told the same as --lgo.
  const Mistake cases[] = {
      {"decod x", "qordd: unknown command decod (did you mean decode?)\nTry 'qordd --help'.\n"},
      {"frobnicate", "qordd: unknown command frobnicate\nTry 'qordd --help'.\n"},
      {"", "qordd: a command is required\nTry 'qordd --help'.\n"},
      {"--lgo run", "qordd: unknown option --lgo\nTry 'qordd --help'.\n"},
      {"run --lgo", "qordd: run: unknown option --lgo (did you mean --log?)\nTry 'qordd run --help'.\n"},
      {"run --lgo=x.log", "qordd: run: unknown option --lgo (did you mean --log?)\nTry 'qordd run --help'.\n"},
      {"decode --folow x",
       "qordd: decode: unknown option --folow (did you mean --follow?)\nTry 'qordd decode --help'.\n"},
      {"decode --anom x",
       "qordd: decode: unknown option --anom (did you mean --anomalies?)\nTry 'qordd decode --help'.\n"},
      {"view --zzzzzz x", "qordd: view: unknown option --zzzzzz\nTry 'qordd view --help'.\n"},
      {"run a b", "qordd: run: unexpected argument b\nTry 'qordd run --help'.\n"},
      {"decode", "qordd: decode: FILE is required\nTry 'qordd decode --help'.\n"},
      {"decode --color=sometimes x",
       "qordd: decode: --color: sometimes not in {auto,always,never}\nTry 'qordd decode --help'.\n"},
  };
  for (const Mistake& c : cases) {
    const Ran r = Qordd(c.args);
    EXPECT_EQ(r.exit, 2) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(r.err, c.told) << c.args;
  }
}

// `qordd keys`: every key and error code of the decoder's tables, in text and JSON,
// each as the filters take it.
TEST(Keys, EveryKeyAndErrorCodeIsListedAsTheFiltersTakeIt) {
  const Ran text = Qordd("keys");
  const Ran json = Qordd("keys --json");
  ASSERT_EQ(text.exit, 0) << text.err;
  ASSERT_EQ(json.exit, 0) << json.err;
  const nlohmann::json listed = nlohmann::json::parse(json.out);
  // The loops below walk only what was listed, so an entry missing from the listing would show up
  // nowhere but in these counts.
  ASSERT_EQ(listed["keys"].size(), std::size(cli::kKeys));
  ASSERT_EQ(listed["error_codes"].size(), std::size(cli::kErrorCodes));
  // The explicit 8 keeps the zero bytes; without it the string would end after \x08.
  const std::string record = binrun::Write("empty.bin", std::string("\x08\0\0\0\0\0\0\0", 8)).string();
  for (const nlohmann::json& key : listed["keys"]) {
    const std::string name = key["name"];
    EXPECT_NE(text.out.find("  " + key["key"].get<std::string>() + "  " + name), std::string::npos) << name;
    EXPECT_NE(text.out.find(key["label"].get<std::string>()), std::string::npos) << name;
    // Exit 2 is how a refused command line ends, so any other status means the filter took the
    // name, whether or not it matched anything.
    EXPECT_NE(Qordd("decode --key " + name + " " + record).exit, 2) << name;
  }
  for (const nlohmann::json& code : listed["error_codes"]) {
    const std::string c = code["code"];
    // The closing newline pins the meaning to the end of its line, so trailing text would fail.
    EXPECT_NE(text.out.find("  " + c + "  " + code["meaning"].get<std::string>() + "\n"), std::string::npos) << c;
    EXPECT_NE(Qordd("decode --error-code " + c + " " + record).exit, 2) << c;
  }
}

}  // namespace
