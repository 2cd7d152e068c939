#pragma once
// A host thread bound to the stand-in as a thread of one process, doing what it is
// handed, in order: a reading process's thread, or a calling driver's.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/machine.h"

namespace cli {

class BoundThread {
 public:
  BoundThread(platform::Machine& machine, platform::Process& process);
  ~BoundThread();  // after what was handed to it is done
  BoundThread(const BoundThread&) = delete;
  BoundThread& operator=(const BoundThread&) = delete;

  // Runs fn on the thread and waits until it has run.
  void Run(std::function<void()> fn);

 private:
  void Loop(platform::Machine& machine, platform::Process& process);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> work_;
  std::size_t handed_ = 0, done_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace cli
