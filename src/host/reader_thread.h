#pragma once
// The reading process on a host thread of its own: a READ that finds no record blocks,
// as the real reader's does, until a probe is accepted. Whoever drives it hands it one
// READ at a time and synchronises on the stand-in's state (the reader blocked in the
// driver) or on the READ having returned; never on time.
#include <cstdint>
#include <optional>

#include "host/bound_thread.h"
#include "platform/loader.h"
#include "platform/machine.h"
#include "platform/reading_process.h"

namespace host {

class ReaderThread {
 public:
  // `looks`: as for BoundThread; a caller that makes thousands of calls a second (a
  // fuzz target) has each side look a while before it sleeps.
  ReaderThread(platform::Machine& machine, const platform::LoadedDriver& driver, int looks = 0,
               std::uint32_t bufferSize = platform::ReadingProcess::kDefaultBuffer);

  platform::Process& Proc() { return process_.Proc(); }
  platform::ReadingProcess& Process() { return process_; }
  platform::ThreadId Id() const { return thread_.Id(); }

  // OPEN, on the reader's thread: its status word.
  std::uint16_t Open();
  // Hands the thread a READ of `count` bytes (the whole buffer when not given). The
  // previous READ must have returned.
  void StartRead(std::optional<std::uint16_t> count);
  // Whether the READ handed last has returned, and then what it answered.
  bool Returned() const { return thread_.Done(); }
  const platform::ReadingProcess::ReadResult& Result() const { return result_; }
  // Waits until the READ under way is blocked in the driver or has returned; its result
  // when it has returned, nothing while it waits for a record.
  std::optional<platform::ReadingProcess::ReadResult> Settle();
  // The same for a READ that a call has just woken: it looks for it to return first.
  std::optional<platform::ReadingProcess::ReadResult> SettleWoken();

 private:
  platform::ReadingProcess process_;
  platform::ReadingProcess::ReadResult result_;  // of the last READ, once it has returned
  BoundThread thread_;                           // last: it ends before the process goes
};

}  // namespace host
