#include "text/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace cli {

namespace {

// Enough for every file one command writes at once; a path of more bytes than a slot is
// not kept, which only leaves it behind on a signal, as before.
constexpr int kSlots = 8;
constexpr std::size_t kPathMost = 4096;

enum SlotState : int { kFree, kClaimed, kArmed };
struct Slot {
  std::atomic<int> state{kFree};  // claimed while its path is written, armed once it is whole
  char path[kPathMost];
};
Slot gSlots[kSlots];

std::atomic<int> gStopDepth{0};
std::atomic<bool> gStopped{false};
int gStopPipe[2] = {-1, -1};

void RemoveTemporaries() {
  for (Slot& s : gSlots)
    if (s.state.load(std::memory_order_acquire) == kArmed) ::unlink(s.path);
}

extern "C" void OnEnding(int signal) {
  const int saved = errno;
  RemoveTemporaries();
  if (gStopDepth.load() > 0) {
    gStopped.store(true);
    const char byte = 1;
    [[maybe_unused]] const ssize_t put = ::write(gStopPipe[1], &byte, 1);
    errno = saved;
    return;
  }
  // Ended as the signal ends a process, so that whoever waits sees the signal.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read or write blocked when a stop is asked for returns, so that a
  // command that ends itself sees the stop at once.
  action.sa_flags = 0;
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

void TakeSignals(BrokenPipe pipe) {
  if (gStopPipe[0] < 0 && ::pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) gStopPipe[0] = gStopPipe[1] = -1;
  Handle(SIGXFSZ, SIG_IGN);
  Handle(SIGPIPE, pipe == BrokenPipe::kFails ? SIG_IGN : SIG_DFL);
  Handle(SIGINT, OnEnding);
  Handle(SIGTERM, OnEnding);
}

RemovedOnSignal::RemovedOnSignal(const std::string& path) {
  if (path.size() >= kPathMost) return;
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = gSlots[i];
    int free = kFree;
    if (!s.state.compare_exchange_strong(free, kClaimed, std::memory_order_acquire)) continue;
    std::memcpy(s.path, path.c_str(), path.size() + 1);
    s.state.store(kArmed, std::memory_order_release);
    slot_ = i;
    return;
  }
}

RemovedOnSignal::~RemovedOnSignal() {
  if (slot_ >= 0) gSlots[slot_].state.store(kFree, std::memory_order_release);
}

StopOnSignal::StopOnSignal() { ++gStopDepth; }

StopOnSignal::~StopOnSignal() { --gStopDepth; }

bool StopOnSignal::Stopped() { return gStopped.load(std::memory_order_relaxed); }

int StopOnSignal::Descriptor() { return gStopPipe[0]; }

}  // namespace cli
