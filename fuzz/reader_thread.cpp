#include "fuzz/reader_thread.h"

namespace fuzzing {

namespace {

// How many looks a side takes before it sleeps, some tens of microseconds apart in
// all; between looks it lets the processor rest a moment, so that a look that takes
// the kernel lock does not keep the other thread from it.
constexpr int kLooks = 2000;
constexpr int kPausesBetweenLooks = 32;

template <typename Ready>
void LookAWhile(Ready ready) {
  for (int i = 0; i < kLooks && !ready(); ++i) {
    for (int j = 0; j < kPausesBetweenLooks; ++j) __builtin_ia32_pause();
  }
}

}  // namespace

ReaderThread::ReaderThread(platform::Machine& machine, const platform::LoadedDriver& driver)
    : machine_(machine), process_(machine, driver) {
  thread_ = std::thread([this] { Loop(); });
  std::unique_lock<std::mutex> lock(mutex_);
  handed_.wait(lock, [&] { return id_ != 0; });
}

ReaderThread::~ReaderThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  handed_.notify_all();
  thread_.join();
}

void ReaderThread::Loop() {
  platform::Machine::Binding self(machine_, process_.Proc());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    id_ = self.Id();
  }
  handed_.notify_all();
  for (;;) {
    std::optional<std::uint16_t> count;
    LookAWhile([&] { return requested_.load(); });
    {
      std::unique_lock<std::mutex> lock(mutex_);
      handed_.wait(lock, [&] { return stop_ || requested_; });
      if (!requested_) return;
      requested_ = false;
      count = count_;
    }
    const platform::ReadingProcess::ReadResult r = process_.Read(count);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      result_ = r;
      returned_ = true;
    }
    machine_.Notify();  // the fuzzer's thread may wait on the stand-in's state
  }
}

void ReaderThread::StartRead(std::optional<std::uint16_t> count) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    count_ = count;
    returned_ = false;
    requested_ = true;
  }
  handed_.notify_all();
}

std::optional<platform::ReadingProcess::ReadResult> ReaderThread::Settle() {
  LookAWhile([&] { return returned_.load() || machine_.IsBlocked(id_); });
  machine_.WaitUntilBlockedOr(id_, [&] { return returned_.load(); });
  if (!returned_) return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex_);
  return result_;
}

std::optional<platform::ReadingProcess::ReadResult> ReaderThread::SettleWoken() {
  LookAWhile([&] { return returned_.load(); });
  return Settle();
}

}  // namespace fuzzing
