#include "host/bound_thread.h"

namespace host {

BoundThread::BoundThread(platform::Machine& machine, platform::Process& process)
    : machine_(machine), process_(process) {
  thread_ = std::thread([this] { Loop(); });
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return id_ != 0; });
}

BoundThread::~BoundThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BoundThread::Loop() {
  platform::Machine::Binding self(machine_, process_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    id_ = self.Id();
    stack_ = self.ThisCpu().stackSelector;
  }
  changed_.notify_all();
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
    // Whoever waits on the stand-in's state for this thread looks again.
    machine_.Notify();
  }
}

void BoundThread::Start(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work_.push_back(std::move(fn));
    ++handed_;
  }
  changed_.notify_all();
}

void BoundThread::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return done_ == handed_; });
}

bool BoundThread::Done() {
  std::lock_guard<std::mutex> lock(mutex_);
  return done_ == handed_;
}

}  // namespace host
