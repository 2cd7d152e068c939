#pragma once
// A host thread bound to the stand-in as a thread of one process, doing what it is
// handed, in order: a reading process's thread, or a calling driver's. Whoever hands
// it work synchronises on state (the work done, or the stand-in's word that the
// thread is blocked in the driver), never on time.
#include <atomic>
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
  //
  // `looks`: how many times each side looks for the other before it sleeps, the thread
  // for work handed to it and the handing side, in the waits below, for the work done;
  // between looks it gives its processor to any other thread that is ready. A handoff
  // between two threads that both sleep costs more than a short call, and a caller
  // that hands over thousands a second (a fuzz target) saves it so. The sleeps decide;
  // the looks only save them.
  BoundThread(platform::Machine& machine, platform::Process& process, int looks = 0);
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
  bool Done() const;
  // Waits until everything handed to the thread is done or the thread is blocked in
  // the stand-in (a READ waiting for a record, say); true when it is done.
  bool WaitUntilDoneOrBlocked();
  // Looks a while for everything handed to the thread to be done, without sleeping:
  // for work that is about to end (a READ a call has just woken); true when it is done.
  bool LookForDone();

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
  const int looks_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> work_;  // handed and not yet begun
  // Changed under the mutex, for the waits; read without it, for the looks and Done.
  std::atomic<std::size_t> handed_{0}, done_{0};
  std::atomic<bool> stop_{false};
  platform::ThreadId id_ = 0;
  std::uint16_t stack_ = 0;
  std::thread thread_;
};

}  // namespace host
