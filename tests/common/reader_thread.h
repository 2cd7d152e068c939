#pragma once
// A reading process whose requests run on a thread of its own. The test hands it work
// and synchronises on state: the stand-in's word on whether the thread is blocked, or
// the count of results the thread has produced; never on sleeps.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "common/driver_machine.h"
#include "host/bound_thread.h"
#include "platform/reading_process.h"

namespace testing_support {

class ReaderThread {
 public:
  explicit ReaderThread(DriverMachine& dm, std::uint32_t bufferSize = platform::ReadingProcess::kDefaultBuffer);

  platform::ReadingProcess process;

  // Runs fn on the reader's thread, after what was handed to it before.
  void Do(std::function<void(platform::ReadingProcess&)> fn);
  // Queues a READ whose result, with the delivered entries, joins Results().
  void Read(std::optional<std::uint16_t> count = std::nullopt);
  // The same, with `before` and `after` run on the reader's thread around the READ.
  void ReadBetween(std::function<void()> before, std::function<void()> after);

  struct Result {
    platform::ReadingProcess::ReadResult read;
    std::vector<Entry> entries;  // parsed from the buffer when the read was done
  };
  // Waits until the thread has produced n results; then a copy of them.
  std::vector<Result> WaitForResults(std::size_t n);
  std::size_t ResultCount();
  // Waits until the thread is blocked in the driver or has produced n results; true
  // when it has produced them.
  bool WaitUntilBlockedOrResults(std::size_t n);
  // Waits until the thread is blocked in the driver.
  void WaitUntilBlocked();
  platform::ThreadId Id() const { return thread_.Id(); }
  std::uint16_t StackSelector() const { return thread_.StackSelector(); }
  // Waits until everything handed to the thread has been done.
  void Drain() { thread_.Finish(); }

 private:
  void ReadBetween(std::function<void()> before, std::function<void()> after, std::optional<std::uint16_t> count);

  DriverMachine& dm_;
  std::mutex mutex_;
  std::condition_variable changed_;  // a result added
  std::vector<Result> results_;
  std::atomic<std::size_t> resultCount_{0};
  host::BoundThread thread_;  // last: it ends, what it was handed done, before the rest goes
};

}  // namespace testing_support
