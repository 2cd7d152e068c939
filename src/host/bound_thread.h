#pragma once
// A host thread bound to the stand-in as a thread of one process, doing what it is
// handed, in order: a reading process's thread, or a calling driver's. Whoever hands
// it work synchronises on state (the work done, or the stand-in's word that the
// thread is blocked in the driver), never on time.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

#include "platform/machine.h"

namespace host {

class BoundThread {
 public:
  // Returns once the thread is bound, so that Id() answers at once.
  BoundThread(platform::Machine& machine, platform::Process& process);
  ~BoundThread();  // after what was handed to it is done
  BoundThread(const BoundThread&) = delete;
  BoundThread& operator=(const BoundThread&) = delete;

  platform::Process& Proc() { return process_; }
  platform::ThreadId Id() const { return id_; }
  std::uint16_t StackSelector() const { return stack_; }  // of the thread's stack on the stand-in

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
      return std::move(*result);
    }
  }

 private:
  void Loop();

  platform::Machine& machine_;
  platform::Process& process_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> work_;  // handed and not yet begun
  std::size_t handed_ = 0, done_ = 0;
  bool stop_ = false;
  platform::ThreadId id_ = 0;
  std::uint16_t stack_ = 0;
  std::thread thread_;
};

}  // namespace host
