// The command line the parser does not take: the word named, with its nearest match,
// in the tool's one message style, and the help to read named for the command.
#include <gtest/gtest.h>

#include <string>

#include "binary_run.h"

namespace {

using binrun::Qordd;
using binrun::Ran;

struct Mistake {
  const char* args;
  const char* told;  // the whole of standard error
};

TEST(CommandLine, AWordNotTakenIsNamedWithItsNearestMatchAndTheHelpToRead) {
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
      {"decode a b", "qordd: decode: unexpected argument b\nTry 'qordd decode --help'.\n"},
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

}  // namespace
