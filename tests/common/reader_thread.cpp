#include "common/reader_thread.h"

namespace testing_support {

ReaderThread::ReaderThread(DriverMachine& dm, std::uint32_t bufferSize)
    : process(dm.machine, dm.driver, bufferSize), dm_(dm) {
  thread_ = std::thread([this] { Loop(); });
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return id_ != 0; });
}

ReaderThread::~ReaderThread() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ReaderThread::Loop() {
  platform::Machine::Binding self(dm_.machine, process.Proc());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    id_ = self.Id();
    stack_ = self.ThisCpu().stackSelector;
  }
  changed_.notify_all();
  for (;;) {
    std::function<void(platform::ReadingProcess&)> fn;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || done_ < work_.size(); });
      if (done_ == work_.size()) return;
      fn = work_[done_];
    }
    fn(process);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++done_;
    }
    changed_.notify_all();
    dm_.machine.Notify();
  }
}

void ReaderThread::Do(std::function<void(platform::ReadingProcess&)> fn) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work_.push_back(std::move(fn));
    ++handed_;
  }
  changed_.notify_all();
}

void ReaderThread::Read(std::optional<std::uint16_t> count) { ReadBetween(nullptr, nullptr, count); }

void ReaderThread::ReadBetween(std::function<void()> before, std::function<void()> after) {
  ReadBetween(std::move(before), std::move(after), std::nullopt);
}

void ReaderThread::ReadBetween(std::function<void()> before, std::function<void()> after,
                               std::optional<std::uint16_t> count) {
  Do([this, count, before = std::move(before), after = std::move(after)](platform::ReadingProcess& p) {
    Result r;
    if (before) before();
    r.read = p.Read(count);
    if (after) after();
    if (r.read.status == QORDD_READ_DONE) {
      const auto buffer = p.Buffer();
      r.entries = ParseRecord(reinterpret_cast<const std::uint8_t*>(buffer.data()), r.read.count);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    results_.push_back(std::move(r));
    resultCount_ = results_.size();
  });
}

std::vector<ReaderThread::Result> ReaderThread::WaitForResults(std::size_t n) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return results_.size() >= n; });
  return results_;
}

std::size_t ReaderThread::ResultCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return results_.size();
}

bool ReaderThread::WaitUntilBlockedOrResults(std::size_t n) {
  dm_.machine.WaitUntilBlockedOr(id_, [&] { return resultCount_ >= n; });
  return resultCount_ >= n;
}

void ReaderThread::WaitUntilBlocked() { dm_.machine.WaitUntilBlocked(id_); }

void ReaderThread::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return done_ == handed_; });
}

}  // namespace testing_support
