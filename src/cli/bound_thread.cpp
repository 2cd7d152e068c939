#include "cli/bound_thread.h"

namespace cli {

BoundThread::BoundThread(platform::Machine& machine, platform::Process& process)
    : thread_([this, &machine, &process] { Loop(machine, process); }) {}

BoundThread::~BoundThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BoundThread::Loop(platform::Machine& machine, platform::Process& process) {
  platform::Machine::Binding self(machine, process);
  for (;;) {
    std::function<void()> fn;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || !work_.empty(); });
      if (work_.empty()) return;
      fn = std::move(work_.front());
      work_.pop_front();
    }
    fn();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++done_;
    }
    changed_.notify_all();
  }
}

void BoundThread::Run(std::function<void()> fn) {
  std::unique_lock<std::mutex> lock(mutex_);
  work_.push_back(std::move(fn));
  const std::size_t mine = ++handed_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return done_ >= mine; });
}

}  // namespace cli
