#include "fuzz/reader_thread.h"

namespace fuzzing {

namespace {

// How many looks a side takes before it sleeps; between looks it gives its processor
// to any other thread that is ready, the other side among them, which matters most
// when the machine has fewer free processors than threads.
constexpr int kLooks = 2000;

}  // namespace

ReaderThread::ReaderThread(platform::Machine& machine, const platform::LoadedDriver& driver)
    : process_(machine, driver), thread_(machine, process_.Proc(), kLooks) {}

void ReaderThread::StartRead(std::optional<std::uint16_t> count) {
  thread_.Start([this, count] { result_ = process_.Read(count); });
}

std::optional<platform::ReadingProcess::ReadResult> ReaderThread::Settle() {
  if (!thread_.WaitUntilDoneOrBlocked()) return std::nullopt;
  return result_;
}

std::optional<platform::ReadingProcess::ReadResult> ReaderThread::SettleWoken() {
  thread_.LookForDone();
  return Settle();
}

}  // namespace fuzzing
