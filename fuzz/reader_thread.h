#pragma once
// The reading process of a fuzz target, its requests run on a host thread of its own:
// a READ that finds no record blocks, as the real reader does, until a probe is
// accepted. The fuzzer's thread hands it one READ at a time and synchronises on the
// stand-in's state (the reader blocked in the driver) or on the READ having returned;
// never on time. Each side looks a little while before it sleeps, as the fuzzer makes
// thousands of calls a second.
#include <cstdint>
#include <optional>

#include "host/bound_thread.h"
#include "platform/loader.h"
#include "platform/machine.h"
#include "platform/reading_process.h"

namespace fuzzing {

class ReaderThread {
 public:
  ReaderThread(platform::Machine& machine, const platform::LoadedDriver& driver);

  platform::Process& Proc() { return process_.Proc(); }
  platform::ReadingProcess& Process() { return process_; }

  // Hands the thread a READ of `count` bytes (the whole buffer when not given). The
  // previous READ must have returned.
  void StartRead(std::optional<std::uint16_t> count);
  // Waits until the READ under way is blocked in the driver or has returned; its result
  // when it has returned, nothing while it waits for a record.
  std::optional<platform::ReadingProcess::ReadResult> Settle();
  // The same for a READ that a call has just woken: it looks for it to return first.
  std::optional<platform::ReadingProcess::ReadResult> SettleWoken();

 private:
  platform::ReadingProcess process_;
  platform::ReadingProcess::ReadResult result_;  // of the last READ, once it has returned
  host::BoundThread thread_;                     // last: it ends before the process goes
};

}  // namespace fuzzing
