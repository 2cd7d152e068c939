#pragma once
// The tool's one owner of signals. A command takes them before it runs:
// - SIGXFSZ is ignored, so that a write past the file-size limit fails with EFBIG and
//   takes the ordinary failed-write path (a log stops whole, an output file is removed);
// - SIGPIPE ends a command quietly, as it ends a filter piped into `head`, or is
//   ignored for `run`, whose summary and log matter: a closed pipe is then a failed write;
// - SIGINT and SIGTERM remove the temporaries of the files being written and end the
//   process as the signal would, unless a StopOnSignal lives: then they are noted, for a
//   command that ends itself (`decode --follow`), and nothing is ended.
// The handler calls only async-signal-safe functions: the temporaries are kept in fixed
// slots of their own, and the stop is a flag and a byte in a pipe.
#include <string>

namespace cli {

enum class BrokenPipe {
  kEnds,   // SIGPIPE ends the process, with no message
  kFails,  // a write to a closed pipe fails with EPIPE, as any failed write
};

// Installs the handling above; once, before the command runs. Called again, it changes
// only what a broken pipe does.
void TakeSignals(BrokenPipe pipe);

// A file to remove should a signal end the process while it lives: the temporary of an
// output file, until it is renamed into place or removed. A path longer than a slot
// holds, or beyond the slots there are, is not kept (Kept() is false).
class RemovedOnSignal {
 public:
  explicit RemovedOnSignal(const std::string& path);
  ~RemovedOnSignal();
  RemovedOnSignal(const RemovedOnSignal&) = delete;
  RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

  bool Kept() const { return slot_ >= 0; }

 private:
  int slot_ = -1;
};

// While one lives, SIGINT and SIGTERM are noted instead of ending the process.
class StopOnSignal {
 public:
  StopOnSignal();
  ~StopOnSignal();
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;

  // True once SIGINT or SIGTERM came; costs a load, so that a loop may ask it often.
  static bool Stopped();
  // Readable once a signal came, for poll; -1 before TakeSignals.
  static int Descriptor();
};

}  // namespace cli
