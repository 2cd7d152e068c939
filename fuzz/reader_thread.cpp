#include "fuzz/reader_thread.h"

namespace fuzzing {

namespace {

// How many looks a side takes before it sleeps; between looks it gives its processor
// to any other thread that is ready, the other side among them, which matters most
// when the machine has fewer free processors than threads.
constexpr int kLooks = 2000;

template <typename Ready>
void LookAWhile(Ready ready) {
  for (int i = 0; i < kLooks && !ready(); ++i) std::this_thread::yield();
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
