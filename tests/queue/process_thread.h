#pragma once
// A thread of its own for a process of the stand-in. The test hands it work, which runs
// bound to that process, and synchronises on state: the work being done, or the kernel
// objects' word that the thread is asleep in a queue; never on time.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/machine.h"

namespace queue_testing {

class ProcessThread {
 public:
  ProcessThread(platform::Machine& machine, platform::Process& process);
  ~ProcessThread();  // does what it was handed, then ends
  ProcessThread(const ProcessThread&) = delete;
  ProcessThread& operator=(const ProcessThread&) = delete;

  platform::Process& Proc() { return process_; }
  platform::ThreadId Id() const { return id_; }

  // Hands fn to the thread, after what it was handed before, and returns at once.
  void Start(std::function<void()> fn);
  // Waits until everything handed to the thread is done.
  void Finish();
  bool Done();

  // Runs fn on the thread and waits for its result.
  template <typename Fn>
  auto Run(Fn fn) {
    using Result = std::invoke_result_t<Fn&>;
    if constexpr (std::is_void_v<Result>) {
      Start(fn);
      Finish();
    } else {
      std::optional<Result> result;
      Start([&] { result.emplace(fn()); });
      Finish();
      return *result;
    }
  }

 private:
  void Loop();

  platform::Machine& machine_;
  platform::Process& process_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::function<void()>> work_;
  std::size_t done_ = 0;
  bool stop_ = false;
  platform::ThreadId id_ = 0;
  std::thread thread_;
};

}  // namespace queue_testing
