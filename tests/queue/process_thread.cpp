#include "process_thread.h"

namespace queue_testing {

ProcessThread::ProcessThread(platform::Machine& machine, platform::Process& process)
    : machine_(machine), process_(process) {
  thread_ = std::thread([this] { Loop(); });
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return id_ != 0; });
}

ProcessThread::~ProcessThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ProcessThread::Loop() {
  platform::Machine::Binding self(machine_, process_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    id_ = self.Id();
  }
  changed_.notify_all();
  for (;;) {
    std::function<void()> fn;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || done_ < work_.size(); });
      if (done_ == work_.size()) return;
      fn = work_[done_];
    }
    fn();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++done_;
    }
    changed_.notify_all();
  }
}

void ProcessThread::Start(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work_.push_back(std::move(fn));
  }
  changed_.notify_all();
}

void ProcessThread::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return done_ == work_.size(); });
}

bool ProcessThread::Done() {
  std::lock_guard<std::mutex> lock(mutex_);
  return done_ == work_.size();
}

}  // namespace queue_testing
