#pragma once
// The layout of the tool's help. `--help` lists the options and the commands; the whole
// help (`--help-all`) adds each command with its arguments and options under a heading
// of its usage, the layout the man page is made from.
#include <CLI/CLI.hpp>
#include <string>

namespace cli {

class HelpFormatter : public CLI::Formatter {
 public:
  HelpFormatter();
  std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override;
  std::string make_expanded(const CLI::App* command) const override;
};

}  // namespace cli
