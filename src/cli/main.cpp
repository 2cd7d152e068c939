// qordd: probes formatted from files, records decoded, the whole system run, all on
// the OS/2 stand-in.
#include <fcntl.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/commands.h"
#include "cli/help_format.h"
#include "cli/keys.h"
#include "cli/parse_errors.h"
#include "text/problem.h"
#include "text/signals.h"
#include "version.h"

namespace {

// The options that choose what `format` and `decode` show, the same for both.
void AddViewOptions(CLI::App* app, bool& jsonl, bool& entries, cli::SelectionOptions& s) {
  app->add_flag("--jsonl", jsonl, "print JSON Lines: one JSON object a record on a line of its own")
      ->excludes(app->get_option("--json"));
  app->add_flag("--entries", entries, "with --jsonl, one line an entry")->needs(app->get_option("--jsonl"));
  app->add_option("--record", s.records, "only records N, N-M or N- (from 1)")->type_name("N-M");
  app->add_option("--key", s.keys, "only entries of key K (0x0901, 2305 or a name); repeatable")
      ->allow_extra_args(false)
      ->type_name("K");
  app->add_option("--error-code", s.errorCodes, "only error entries (0x0901) of code C; repeatable")
      ->allow_extra_args(false)
      ->type_name("C");
  app->add_flag("--anomalies", s.anomalies, "only what is marked !!, each with its record, entry and field");
}

// What every command that prints text for people takes.
void AddTextOptions(CLI::App* command, cli::TextOptions& text) {
  command->add_flag("--hex-offsets", text.hexOffsets,
                    "offsets in the record, the work area and the log in hexadecimal");
  command
      ->add_option("--color", text.color,
                   "colour: auto (on a terminal, unless NO_COLOR is set), always or never; --color alone: always")
      ->check(CLI::IsMember({"auto", "always", "never"}).description(""))
      ->type_name("[=WHEN]");
}

// The stand-in's memory size, for the commands that run the driver.
void AddMemoryOption(CLI::App* command, std::optional<std::string>& memory) {
  command
      ->add_option("--memory", memory,
                   "the stand-in machine's memory, 4M to 4G (default 16M); a probe whose segments do not fit is not "
                   "placed")
      ->type_name("SIZE");
}

// A descriptor 0 to 2 that the caller closed would be the next one a file opens, and
// what the tool prints would land in that file (a record log). Each takes /dev/null
// instead, opened the other way round (standard output and error for reading only),
// so that what the tool prints fails plainly and is told, not lost as if printed.
bool TakeClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (opened != fd) return false;  // the lowest free descriptor is this one, unless /dev/null is missing
  }
  return true;
}

// Output still buffered is written at the close; a failure there is told unless a
// command told the failure of an earlier write already.
int CloseStandardOutput(int status) {
  const bool told = std::ferror(stdout) != 0;
  if (std::fclose(stdout) == 0 || told) return status;
  cli::Tell({"standard output", std::strerror(errno)});
  return status == cli::kExitDone ? cli::kExitNotDone : status;
}

// A bare --color means always, as in the tools people know it from; its value comes
// only after "=", so the word after a bare --color is the command's own.
void TakeBareColor(int argc, char** argv) {
  static char always[] = "--color=always";
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
    if (std::strcmp(argv[i], "--color") == 0) argv[i] = always;
}

int Dispatch(int argc, char** argv) {
  TakeBareColor(argc, argv);
  CLI::App app{"qordd: the problem-report driver on the OS/2 stand-in", "qordd"};
  app.require_subcommand(1);
  app.formatter(std::make_shared<cli::HelpFormatter>(cli::HelpWidth()));
  app.set_help_flag("-h,--help", "print this help and exit");
  app.set_version_flag("--version", std::string("qordd ") + kQorddVersion, "print the version and exit");

  cli::FormatOptions format;
  CLI::App* f = app.add_subcommand("format", "Submit one probe from a file and decode the record delivered");
  f->add_option("FILE", format.file, "probe file (structured or raw image form); - for standard input")
      ->required()
      ->type_name("");
  f->add_option("--output", format.output,
                "write the record's bytes, exactly as the reader received them; - for standard output (the text then "
                "goes to standard error)")
      ->type_name("PATH");
  f->add_flag("--json", format.json, "print one JSON object");
  f->add_flag("--diagnostics", format.diagnostics, "list the alert builder's diagnostics in order");
  f->add_option("--emit-raw", format.emitRaw,
                "write the probe's raw image form to PATH (none or -: standard output), run nothing")
      ->expected(0, 1)
      ->default_str("-")
      ->type_name("PATH");
  AddViewOptions(f, format.jsonl, format.entries, format.selection);
  f->add_flag("-q,--quiet", format.quiet, "print nothing: the exit status answers");
  AddTextOptions(f, format.text);
  AddMemoryOption(f, format.memory);

  cli::DecodeOptions decode;
  CLI::App* d = app.add_subcommand("decode", "Decode record files and record logs, field by field");
  d->add_option("FILE", decode.files, "record files and record logs, each decoded as if alone; - for standard input")
      ->required()
      ->type_name("");
  d->add_flag("--json", decode.json, "print JSON");
  d->add_flag("--brief", decode.brief, "one line per entry, as `run` prints them");
  d->add_flag("--summary", decode.summary, "counts: records, bytes, entries by key, error codes, alerts, anomalies")
      ->excludes("--brief");
  AddViewOptions(d, decode.jsonl, decode.entries, decode.selection);
  d->add_flag("-q,--quiet", decode.quiet, "print nothing: the exit status answers");
  AddTextOptions(d, decode.text);
  d->get_option("--summary")->excludes("--jsonl");
  d->add_flag("-f,--follow", decode.follow, "show each record as it is appended to the log, until SIGINT or SIGTERM")
      ->excludes("--summary");
  d->add_option("-n,--last", decode.last,
                "with --follow, of the records already in the log only the last N; 0: only those appended")
      ->needs("--follow")
      ->type_name("N");
  d->add_flag("--diagnostics", decode.diagnostics, "read back from each alert work area what the alert builder did")
      ->excludes("--summary");

  cli::RunCommandOptions run;
  CLI::App* r = app.add_subcommand("run", "Run a scenario: calling drivers, the driver and a reading process");
  r->add_option("SCENARIO", run.scenario, "scenario file, - for standard input; without one, the built-in scenario")
      ->type_name("");
  r->add_option("--log", run.log,
                "write every delivered record to this record log; - for standard output (the text then goes to "
                "standard error)")
      ->type_name("PATH");
  r->add_flag("-q,--quiet", run.quiet, "print only the summary: no heading, records or progress line");
  r->add_flag("--json", run.json, "print only the run's outcome, as one JSON object when it ends");
  AddTextOptions(r, run.text);
  r->add_option("--view", run.view, "write a page of the delivered records, to open in a browser")->type_name("PATH");
  AddMemoryOption(r, run.memory);

  cli::ViewCommandOptions view;
  CLI::App* v = app.add_subcommand("view", "Write one HTML page of records: list, field tree, bytes, work area map");
  v->add_option("FILE", view.files, "record files and record logs; - for standard input")->required()->type_name("");
  v->add_option("--output", view.output, "write the page here (default -: standard output)")->type_name("PATH");

  cli::KeysOptions keys;
  CLI::App* k = app.add_subcommand("keys",
                                   "List every key of a record's entries and every error code, with its meaning");
  k->add_flag("--json", keys.json, "print one JSON object");

  // The whole help and the footer are the top's alone: set after the commands, which
  // would inherit them.
  app.set_help_all_flag("--help-all", "print the help of every command, as the man page has it, and exit");
  app.footer("Run `qordd COMMAND --help` for the options of one command.");

  // Words the parser does not take are kept, not thrown, so that they can be named
  // with their nearest match.
  app.allow_extras();
  for (CLI::App* command : app.get_subcommands({})) command->allow_extras();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
    cli::TellParseProblem(app, &e);
    return cli::kExitBadInput;
  }
  if (cli::TellParseProblem(app, nullptr)) return cli::kExitBadInput;
  // A run's summary and log matter when its reader goes away; the others end quietly
  // on a closed pipe, as a filter piped into `head` does.
  cli::TakeSignals(r->parsed() ? cli::BrokenPipe::kFails : cli::BrokenPipe::kEnds);
  if (f->parsed()) return cli::Format(format);
  if (d->parsed()) return cli::Decode(decode);
  if (v->parsed()) return cli::View(view);
  if (k->parsed()) return cli::Keys(keys);
  return cli::Run(run);
}

}  // namespace

int main(int argc, char** argv) {
  if (!TakeClosedStandardDescriptors()) {
    cli::Tell({"/dev/null", "cannot be opened for a closed standard descriptor"});
    return cli::kExitNotDone;
  }
  return CloseStandardOutput(Dispatch(argc, argv));
}
