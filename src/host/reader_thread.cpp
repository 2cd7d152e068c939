#include "host/reader_thread.h"

namespace host {

ReaderThread::ReaderThread(platform::Machine& machine, const platform::LoadedDriver& driver, int looks,
                           std::uint32_t bufferSize)
    : process_(machine, driver, bufferSize), thread_(machine, process_.Proc(), looks) {}

std::uint16_t ReaderThread::Open() {
  return thread_.Run([this] { return process_.Open(); });
}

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

}  // namespace host
