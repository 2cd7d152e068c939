#include "host/bound_thread.h"

namespace host {

namespace {

template <typename Ready>
bool LookAWhile(int looks, Ready ready) {
  for (int i = 0; i < looks; ++i) {
    if (ready()) return true;
    std::this_thread::yield();
  }
  return ready();
}

}  // namespace

BoundThread::BoundThread(platform::Machine& machine, platform::Process& process, int looks)
    : machine_(machine), process_(process), looks_(looks) {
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
    // Only this thread adds to done_: more handed than done is work not yet begun.
    LookAWhile(looks_, [&] { return stop_ || handed_ != done_; });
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
  if (LookForDone()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return done_ == handed_; });
}

bool BoundThread::Done() const { return done_ == handed_; }

bool BoundThread::WaitUntilDoneOrBlocked() {
  LookAWhile(looks_, [&] { return Done() || machine_.IsBlocked(id_); });
  machine_.WaitUntilBlockedOr(id_, [&] { return Done(); });
  return Done();
}

bool BoundThread::LookForDone() {
  return LookAWhile(looks_, [&] { return Done(); });
}

}  // namespace host
