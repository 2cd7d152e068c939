// Queues and system semaphores, the log of process service calls, and what tests see.
#include "platform/kernel_objects.h"

#include <algorithm>
#include <cctype>

#include "platform/dos_errors.h"
#include "platform/machine.h"
#include "platform/process_services.h"

namespace platform {

namespace {

constexpr std::string_view kQueuePrefix = "\\QUEUES\\";
constexpr std::string_view kSemaphorePrefix = "\\SEM\\";

std::string Upper(std::string_view name) {
  std::string s(name);
  std::transform(s.begin(), s.end(), s.begin(),
                 [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  return s;
}

// A name under its prefix, with something after the prefix, and not too long.
bool ValidName(const std::string& upper, std::string_view prefix) {
  return upper.size() <= KernelObjects::kMaxName && upper.size() > prefix.size() && upper.starts_with(prefix);
}

std::uint16_t PidOf(const Cpu& cpu) { return cpu.process->Pid(); }

}  // namespace

KernelObjects::KernelObjects(Machine& machine) : machine_(machine) {}

// --- queues ---

KernelObjects::Queue* KernelObjects::QueueOf(std::uint16_t handle, std::uint16_t pid) {
  auto h = queueHandles_.find(handle);
  if (h == queueHandles_.end() || h->second.pid != pid) return nullptr;
  auto q = queues_.find(h->second.queue);
  return q == queues_.end() ? nullptr : &q->second;
}

KernelObjects::Queue* KernelObjects::QueueNamed(const std::string& name) {
  for (auto& [id, q] : queues_) {
    if (q.name == name) return &q;
  }
  return nullptr;
}

std::uint16_t KernelObjects::NewQueueHandle() {
  for (std::uint32_t tries = 0; tries < 0xFFFF; ++tries) {
    const std::uint16_t h = nextQueueHandle_;
    nextQueueHandle_ = static_cast<std::uint16_t>(nextQueueHandle_ == 0xFFFF ? 1 : nextQueueHandle_ + 1);
    if (!queueHandles_.contains(h)) return h;
  }
  return 0;
}

std::uint16_t KernelObjects::NewCode(Queue& q) {
  auto step = [&q] { q.nextCode = static_cast<std::uint16_t>(q.nextCode == 0xFFFF ? 1 : q.nextCode + 1); };
  while (q.codes.contains(q.nextCode)) step();
  const std::uint16_t code = q.nextCode;
  step();
  q.codes.insert(code);
  return code;
}

void KernelObjects::Insert(Queue& q, const QueueElement& e) {
  switch (q.ordering) {
    case kQueueLifo: q.elements.push_front(e); return;
    case kQueuePriority: {
      // After every element of the same or a higher priority.
      auto at = std::find_if(q.elements.begin(), q.elements.end(),
                             [&](const QueueElement& x) { return x.priority < e.priority; });
      q.elements.insert(at, e);
      return;
    }
    default: q.elements.push_back(e); return;
  }
}

std::uint16_t KernelObjects::CreateQueue(const Cpu& caller, std::string_view name, std::uint16_t ordering,
                                         std::uint16_t& handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (ordering > kQueuePriority) return dos::kErrorQueInvalidPriority;
  const std::string upper = Upper(name);
  if (!ValidName(upper, kQueuePrefix)) return dos::kErrorQueInvalidName;
  if (QueueNamed(upper) != nullptr) return dos::kErrorQueDuplicate;
  const std::uint16_t h = NewQueueHandle();
  if (h == 0) return dos::kErrorQueNoMemory;
  const std::uint32_t id = nextQueue_++;
  Queue& q = queues_[id];
  q.name = upper;
  q.owner = PidOf(caller);
  q.ordering = ordering;
  queueHandles_[h] = QueueHandle{.pid = PidOf(caller), .queue = id, .creator = true};
  handle = h;
  return dos::kNoError;
}

std::uint16_t KernelObjects::OpenQueue(const Cpu& caller, std::string_view name, std::uint16_t& owner,
                                       std::uint16_t& handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string upper = Upper(name);
  auto found = std::find_if(queues_.begin(), queues_.end(), [&](const auto& q) { return q.second.name == upper; });
  if (found == queues_.end()) return dos::kErrorQueNameNotExist;
  const std::uint16_t h = NewQueueHandle();
  if (h == 0) return dos::kErrorQueNoMemory;
  queueHandles_[h] = QueueHandle{.pid = PidOf(caller), .queue = found->first, .creator = false};
  owner = found->second.owner;
  handle = h;
  return dos::kNoError;
}

std::uint16_t KernelObjects::WriteQueue(const Cpu& caller, std::uint16_t handle, QueueElement element) {
  std::lock_guard<std::mutex> lock(mutex_);
  Queue* q = QueueOf(handle, PidOf(caller));
  if (q == nullptr) return dos::kErrorQueInvalidHandle;
  if (q->elements.size() >= kMaxElements) return dos::kErrorQueNoMemory;
  element.writer = PidOf(caller);
  element.priority = std::min(element.priority, kTopPriority);
  element.code = NewCode(*q);
  Insert(*q, element);
  arrived_.notify_all();
  return dos::kNoError;
}

std::uint16_t KernelObjects::TakeElement(const Cpu& caller, std::uint16_t handle, Take take, std::uint16_t code,
                                         bool wait, std::uint32_t semaphore, QueueElement& element) {
  std::unique_lock<std::mutex> lock(mutex_);
  const std::uint16_t pid = PidOf(caller);
  // A semaphore named for a reader that does not wait would be cleared when an element
  // arrives; nothing in the stand-in sets one, so only the handle is checked.
  if (!wait && semaphore != 0 && !HoldsSemaphore(pid, semaphore)) return dos::kErrorInvalidHandle;
  for (;;) {
    Queue* q = QueueOf(handle, pid);  // again after every sleep: the queue may have gone
    if (q == nullptr) return dos::kErrorQueInvalidHandle;
    if (q->owner != pid) return dos::kErrorQueProcNotOwned;

    auto at = q->elements.begin();
    if (code != 0) {
      at = std::find_if(q->elements.begin(), q->elements.end(), [&](const QueueElement& e) { return e.code == code; });
      if (at == q->elements.end()) return dos::kErrorQueElementNotExist;
      if (take == Take::Peek) ++at;
    }
    if (at != q->elements.end()) {
      element = *at;
      if (take == Take::Read) {
        q->codes.erase(at->code);
        q->elements.erase(at);
      }
      return dos::kNoError;
    }
    if (!wait) return dos::kErrorQueEmpty;

    const auto sleeper = sleepers_.insert(caller.id);
    waiting_.notify_all();
    arrived_.wait(lock);
    sleepers_.erase(sleeper);
  }
}

std::uint16_t KernelObjects::CloseQueue(const Cpu& caller, std::uint16_t handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto h = queueHandles_.find(handle);
  if (h == queueHandles_.end() || h->second.pid != PidOf(caller)) return dos::kErrorQueInvalidHandle;
  if (h->second.creator && queues_.erase(h->second.queue) != 0) arrived_.notify_all();
  queueHandles_.erase(h);
  return dos::kNoError;
}

// --- system semaphores ---

bool KernelObjects::HoldsSemaphore(std::uint16_t pid, std::uint32_t handle) const {
  auto h = semaphoreHandles_.find(handle);
  return h != semaphoreHandles_.end() && h->second.pid == pid;
}

std::uint16_t KernelObjects::CreateSem(const Cpu& caller, std::uint16_t noExclusive, std::string_view name,
                                       std::uint32_t& handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (noExclusive > 1) return dos::kErrorInvalidParameter;
  const std::string upper = Upper(name);
  if (!ValidName(upper, kSemaphorePrefix)) return dos::kErrorInvalidName;
  if (std::any_of(semaphores_.begin(), semaphores_.end(), [&](const auto& s) { return s.second.name == upper; }))
    return dos::kErrorAlreadyExists;
  const std::uint32_t id = nextSemaphore_++;
  semaphores_[id] = Semaphore{.name = upper, .exclusive = noExclusive == 0, .handles = 1};
  handle = nextSemaphoreHandle_++;
  semaphoreHandles_[handle] = SemaphoreHandle{.pid = PidOf(caller), .semaphore = id};
  return dos::kNoError;
}

std::uint16_t KernelObjects::OpenSem(const Cpu& caller, std::string_view name, std::uint32_t& handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string upper = Upper(name);
  if (!ValidName(upper, kSemaphorePrefix)) return dos::kErrorInvalidName;
  auto found = std::find_if(semaphores_.begin(), semaphores_.end(),
                            [&](const auto& s) { return s.second.name == upper; });
  if (found == semaphores_.end()) return dos::kErrorSemNotFound;
  ++found->second.handles;
  handle = nextSemaphoreHandle_++;
  semaphoreHandles_[handle] = SemaphoreHandle{.pid = PidOf(caller), .semaphore = found->first};
  return dos::kNoError;
}

std::uint16_t KernelObjects::CloseSem(const Cpu& caller, std::uint32_t handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto h = semaphoreHandles_.find(handle);
  if (h == semaphoreHandles_.end() || h->second.pid != PidOf(caller)) return dos::kErrorInvalidHandle;
  auto s = semaphores_.find(h->second.semaphore);
  if (s != semaphores_.end() && --s->second.handles == 0) semaphores_.erase(s);
  semaphoreHandles_.erase(h);
  return dos::kNoError;
}

// --- the log and the observers ---

void KernelObjects::Log(DosCallRecord call) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (log_.size() == kCallLogKept) log_.pop_front();
  log_.push_back(call);
}

std::vector<DosCallRecord> KernelObjects::CallLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  return {log_.begin(), log_.end()};
}

void KernelObjects::ClearCallLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
}

bool KernelObjects::QueueExists(std::string_view name) {
  std::lock_guard<std::mutex> lock(mutex_);
  return QueueNamed(Upper(name)) != nullptr;
}

bool KernelObjects::SemaphoreExists(std::string_view name) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string upper = Upper(name);
  return std::any_of(semaphores_.begin(), semaphores_.end(), [&](const auto& s) { return s.second.name == upper; });
}

std::size_t KernelObjects::QueueHandles(const Process& p) {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<std::size_t>(std::count_if(queueHandles_.begin(), queueHandles_.end(),
                                                [&](const auto& h) { return h.second.pid == p.Pid(); }));
}

std::size_t KernelObjects::SemaphoreHandles(const Process& p) {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<std::size_t>(std::count_if(semaphoreHandles_.begin(), semaphoreHandles_.end(),
                                                [&](const auto& h) { return h.second.pid == p.Pid(); }));
}

std::size_t KernelObjects::SegmentsHeld(const Process& p) {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(segments_.begin(), segments_.end(), [&](const auto& s) { return s.first.first == p.Pid(); }));
}

bool KernelObjects::IsWaiting(ThreadId id) {
  std::lock_guard<std::mutex> lock(mutex_);
  return sleepers_.contains(id);
}

void KernelObjects::WaitUntilWaiting(ThreadId id) {
  std::unique_lock<std::mutex> lock(mutex_);
  waiting_.wait(lock, [&] { return sleepers_.contains(id); });
}

}  // namespace platform
