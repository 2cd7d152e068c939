#include "common/reader_thread.h"

namespace testing_support {

ReaderThread::ReaderThread(DriverMachine& dm, std::uint32_t bufferSize)
    : process(dm.machine, dm.driver, bufferSize), dm_(dm), thread_(dm.machine, process.Proc()) {}

void ReaderThread::Do(std::function<void(platform::ReadingProcess&)> fn) {
  thread_.Start([this, fn = std::move(fn)] { fn(process); });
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
    {
      std::lock_guard<std::mutex> lock(mutex_);
      results_.push_back(std::move(r));
      resultCount_ = results_.size();
    }
    changed_.notify_all();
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
  dm_.machine.WaitUntilBlockedOr(Id(), [&] { return resultCount_ >= n; });
  return resultCount_ >= n;
}

void ReaderThread::WaitUntilBlocked() { dm_.machine.WaitUntilBlocked(Id()); }

}  // namespace testing_support
