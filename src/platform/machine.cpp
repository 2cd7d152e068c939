#include "platform/machine.h"

#include <algorithm>
#include <cstring>

#include "platform/cpu.h"
#include "platform/internal.h"
#include "platform/kernel_objects.h"
#include "platform/one_processor.h"

namespace platform {

namespace {
constexpr std::uint16_t kDosVarSize = 16;

// The threads this one woke inside the kernel, notified now.
void NotifyDeferred(Cpu& cpu) {
  for (std::size_t i = 0; i < cpu.deferred; ++i) cpu.deferredWakes[i]->notify_one();
  cpu.deferred = 0;
}
}  // namespace

Machine::Machine() {
  processes_.push_back(std::make_unique<Process>(0));

  kernelCode_ = AllocSegment({.size = 16, .type = SegmentType::CodeExecuteRead, .claim = Claim::Kernel});
  devHlpEntry_ = FarPtr{0, kernelCode_};
  RegisterEntry(devHlpEntry_, DevHlpDispatch);

  gisSelector_ = AllocSegment(
      {.size = gis::kSize, .type = SegmentType::DataReadOnly, .dpl = 3, .rpl = 3, .claim = Claim::Kernel});
  dosVarSelector_ = AllocSegment({.size = kDosVarSize, .type = SegmentType::DataReadOnly, .claim = Claim::Kernel});
  std::byte* vars = Bytes(dosVarSelector_).data();
  StoreWord(vars, gisSelector_);  // variable 1: the global information selector
  RefreshClock();
  objects_ = std::make_unique<KernelObjects>(*this);
}

Machine::~Machine() {
  if (!cpus_.empty()) Stop("machine destroyed while threads are still bound to it");
}

Process& Machine::CreateProcess() {
  auto lock = LockUnlessInside();
  const auto pid = static_cast<std::uint16_t>(processes_.size());
  processes_.push_back(std::make_unique<Process>(pid));
  return *processes_.back();
}

Process* Machine::FindProcess(std::uint16_t pid) {
  auto lock = LockUnlessInside();
  return pid < processes_.size() ? processes_[pid].get() : nullptr;
}

DescriptorTable& Machine::TableFor(std::uint16_t selector, const Process* ldt) {
  if (SelectorTable(selector) == Table::Gdt || ldt == nullptr) return gdt_;
  return const_cast<Process*>(ldt)->Ldt();
}

const DescriptorTable& Machine::TableFor(std::uint16_t selector, const Process* ldt) const {
  if (SelectorTable(selector) == Table::Gdt || ldt == nullptr) return gdt_;
  return ldt->Ldt();
}

const Descriptor* Machine::Lookup(std::uint16_t selector, const Process* ldt) const {
  if (IsNullSelector(selector)) return nullptr;
  if (SelectorTable(selector) == Table::Ldt && ldt == nullptr) return nullptr;
  return TableFor(selector, ldt).Find(SelectorIndex(selector));
}

namespace {

// Every change to a table is made under the kernel lock and the table's own: a thread
// inside the kernel reads the table as it is, one outside takes the table's lock for
// its copy. The driver's lookups, the most frequent, so cost no lock of their own.
// Inside the kernel no change can come between reading the generation and the slot.
std::optional<Descriptor> CopyFrom(const DescriptorTable& table, std::uint16_t index, bool inside,
                                   std::uint64_t& generation) {
  if (!inside) return table.CopyOf(index, generation);
  generation = table.Generation();
  const Descriptor* d = table.Find(index);
  return d ? std::optional<Descriptor>(*d) : std::nullopt;
}
std::optional<Descriptor> CopyFrom(const DescriptorTable& table, std::uint16_t selector, bool inside) {
  std::uint64_t generation = 0;
  return CopyFrom(table, SelectorIndex(selector), inside, generation);
}

}  // namespace

std::optional<Descriptor> Machine::DescriptorOf(std::uint16_t selector, const Process* ldt) const {
  if (IsNullSelector(selector)) return std::nullopt;
  if (SelectorTable(selector) == Table::Ldt && ldt == nullptr) return std::nullopt;
  return CopyFrom(TableFor(selector, ldt), selector, Inside());
}

std::optional<Descriptor> Machine::DescriptorFor(std::uint16_t selector, const Cpu& cpu) const {
  if (IsNullSelector(selector)) return std::nullopt;
  if (SelectorTable(selector) == Table::Ldt && cpu.process == nullptr) return std::nullopt;
  return CopyFrom(TableFor(selector, cpu.process), selector, cpu.kernelDepth > 0);
}

const Descriptor* Machine::CachedDescriptorFor(std::uint16_t selector, Cpu& cpu) const {
  if (IsNullSelector(selector)) return nullptr;
  if (SelectorTable(selector) == Table::Ldt && cpu.process == nullptr) return nullptr;
  const DescriptorTable& table = TableFor(selector, cpu.process);
  const std::uint16_t index = SelectorIndex(selector);
  CachedDescriptor& entry = cpu.descriptorCache[index % Cpu::kCachedDescriptors];
  if (entry.table == &table && entry.index == index && entry.generation == table.Generation()) {
    return &entry.descriptor;
  }
  std::uint64_t generation = 0;
  const std::optional<Descriptor> d = CopyFrom(table, index, cpu.kernelDepth > 0, generation);
  if (!d) {
    entry.table = nullptr;
    return nullptr;
  }
  entry = CachedDescriptor{&table, index, generation, *d};
  return &entry.descriptor;
}

namespace {

void Describe(DescriptorTable& table, std::uint16_t index, const SegmentRequest& wanted, std::uint32_t size,
              std::byte* host, std::uint32_t physical, bool owns) {
  Descriptor d;
  d.type = wanted.type;
  d.dpl = wanted.dpl;
  d.limit = static_cast<std::uint16_t>(size - 1);
  d.base = host;
  d.physical = physical;
  d.ownsMemory = owns;
  table.Set(index, d);
}

// The request with another size: what a mapping of given storage describes.
SegmentRequest Sized(SegmentRequest wanted, std::uint32_t size) {
  wanted.size = size;
  return wanted;
}

}  // namespace

std::uint16_t Machine::SlotsEnd(const SegmentRequest& wanted) {
  const bool reserved = wanted.ldt == nullptr && wanted.claim == Claim::Caller;
  return reserved ? DescriptorTable::kSlots - kReservedGdtSlots : DescriptorTable::kSlots;
}

std::uint16_t Machine::Install(const SegmentRequest& wanted, std::byte* host, std::uint32_t physical, bool owns) {
  DescriptorTable& table = wanted.ldt ? wanted.ldt->Ldt() : gdt_;
  const auto index = table.AllocateRun(1, SlotsEnd(wanted));
  if (!index) return 0;
  Describe(table, *index, wanted, wanted.size, host, physical, owns);
  return MakeSelector(*index, wanted.ldt ? Table::Ldt : Table::Gdt, wanted.rpl);
}

std::uint16_t Machine::AllocSegment(const SegmentRequest& wanted) {
  auto lock = LockUnlessInside();
  if (wanted.size == 0 || wanted.size > 65536) return 0;
  std::byte* host = nullptr;
  const std::uint32_t physical = physical_.Allocate(wanted.size, &host, wanted.claim);
  if (physical == 0) return 0;
  const std::uint16_t sel = Install(wanted, host, physical, true);
  if (sel == 0) physical_.Release(physical);
  return sel;
}

std::uint16_t Machine::AllocHuge(std::uint16_t segments, std::uint32_t lastSize, SegmentRequest wanted) {
  auto lock = LockUnlessInside();
  if (segments == 0 || lastSize == 0 || lastSize > 65536) return 0;
  DescriptorTable& table = wanted.ldt ? wanted.ldt->Ldt() : gdt_;
  const auto first = table.AllocateRun(segments, SlotsEnd(wanted));
  if (!first) return 0;
  for (std::uint16_t i = 0; i < segments; ++i) {
    const std::uint32_t size = i + 1 == segments ? lastSize : 65536;
    std::byte* host = nullptr;
    const std::uint32_t physical = physical_.Allocate(size, &host, wanted.claim);
    if (physical == 0) {  // the whole object or none of it
      for (std::uint16_t j = 0; j < segments; ++j) {
        const auto index = static_cast<std::uint16_t>(*first + j);
        if (j < i) physical_.Release(table.Find(index)->physical);
        table.Free(index);
      }
      return 0;
    }
    Describe(table, static_cast<std::uint16_t>(*first + i), wanted, size, host, physical, true);
  }
  return MakeSelector(*first, wanted.ldt ? Table::Ldt : Table::Gdt, wanted.rpl);
}

std::uint16_t Machine::MapStorage(std::byte* host, std::uint32_t size, const SegmentRequest& wanted) {
  auto lock = LockUnlessInside();
  if (size == 0 || size > 65536) return 0;
  const std::uint32_t physical = physical_.Adopt(host, size, wanted.claim);
  if (physical == 0) return 0;
  const std::uint16_t sel = Install(Sized(wanted, size), host, physical, true);
  if (sel == 0) physical_.Release(physical);
  return sel;
}

std::uint16_t Machine::MapPhysical(std::uint32_t physical, std::uint32_t length, const SegmentRequest& wanted) {
  auto lock = LockUnlessInside();
  if (length == 0 || length > 65536) return 0;
  std::byte* host = physical_.HostAt(physical, length);
  if (host == nullptr) return 0;
  return Install(Sized(wanted, length), host, physical, false);
}

std::uint16_t Machine::PlaceSegment(std::uint16_t index, const SegmentRequest& wanted) {
  auto lock = LockUnlessInside();
  if (wanted.size == 0 || wanted.size > 65536 || wanted.type == SegmentType::Empty || wanted.dpl > 3) return 0;
  DescriptorTable& table = wanted.ldt ? wanted.ldt->Ldt() : gdt_;
  if (!table.Claim(index)) return 0;
  std::byte* host = nullptr;
  const std::uint32_t physical = physical_.Allocate(wanted.size, &host, wanted.claim);
  if (physical == 0) {
    table.Free(index);
    return 0;
  }
  Describe(table, index, wanted, wanted.size, host, physical, true);
  return MakeSelector(index, wanted.ldt ? Table::Ldt : Table::Gdt, wanted.rpl);
}

bool Machine::FreeSegment(std::uint16_t selector, Process* ldt) {
  auto lock = LockUnlessInside();
  if (IsNullSelector(selector)) return false;
  if (SelectorTable(selector) == Table::Ldt && ldt == nullptr) return false;
  DescriptorTable& table = TableFor(selector, ldt);
  const Descriptor* d = table.Find(SelectorIndex(selector));
  if (d == nullptr) return false;
  if (d->ownsMemory) physical_.Release(d->physical);
  if (IsCode(d->type)) {
    const std::uint32_t low = std::uint32_t{WithoutRpl(selector)} << 16;
    entries_.erase(entries_.lower_bound(low), entries_.lower_bound(low + 0x40000));
  }
  table.Free(SelectorIndex(selector));
  return true;
}

std::uint16_t Machine::ShareSegment(std::uint16_t selector, const Process* from, Process& to) {
  auto lock = LockUnlessInside();
  const Descriptor* d = Lookup(selector, from);
  if (d == nullptr || !d->ownsMemory) return 0;
  const Descriptor source = *d;
  const std::uint16_t sel = Install(
      {.size = source.Size(), .type = source.type, .dpl = source.dpl, .rpl = SelectorRpl(selector), .ldt = &to},
      source.base, source.physical, true);
  if (sel != 0) physical_.Retain(source.physical);
  return sel;
}

std::span<std::byte> Machine::Bytes(std::uint16_t selector, Process* ldt) {
  auto lock = LockUnlessInside();
  return BytesOf(selector, ldt);
}

std::span<std::byte> Machine::BytesOf(std::uint16_t selector, Process* ldt) {
  const Descriptor* d = Lookup(selector, ldt);
  if (d == nullptr) return {};
  return {d->base, d->Size()};
}

// --- threads ---

Machine::Binding::Binding(Machine& m, Process& p) : machine_(m), previous_(CurrentCpuOrNull()) {
  cpu_.machine = &m;
  cpu_.process = &p;
  // The kernel's own: a thread that cannot have its stack cannot run at all.
  cpu_.stackSelector = m.AllocSegment({.size = kStackSize, .type = SegmentType::DataReadWrite, .claim = Claim::Kernel});
  if (cpu_.stackSelector == 0) Stop("no selector or memory left for a thread's stack");
  {
    std::lock_guard<std::mutex> lock(m.kernel_);
    cpu_.id = m.nextThread_++;
    cpu_.processor = m.processor_;
    m.cpus_.push_back(&cpu_);
    if (m.freeWakes_.empty()) {
      cpu_.wake = &m.wakes_.emplace_back();
    } else {
      cpu_.wake = m.freeWakes_.back();
      m.freeWakes_.pop_back();
    }
  }
  cpu_.sp = static_cast<std::uint16_t>(kStackSize);
  cpu_.hostStackEnd = HostStackEnd();
  SetThisCpu(&cpu_);
  if (cpu_.processor != nullptr) cpu_.processor->Arrive(cpu_);
}

Machine::Binding::~Binding() {
  SetThisCpu(previous_);
  {
    std::lock_guard<std::mutex> lock(machine_.kernel_);
    machine_.EndBoost(cpu_);
    std::erase(machine_.cpus_, &cpu_);
    machine_.freeWakes_.push_back(cpu_.wake);
  }
  machine_.FreeSegment(cpu_.stackSelector);
  if (cpu_.processor != nullptr) cpu_.processor->Leave(cpu_);
}

Machine::KernelSection::KernelSection() {
  Cpu& cpu = ThisCpu();
  if (cpu.kernelDepth++ == 0) {
    cpu.kernelLock = std::unique_lock<std::mutex>(cpu.machine->kernel_);
    cpu.machine->RefreshClock();  // the timer has ticked while the thread was outside
  }
}

Machine::KernelSection::~KernelSection() {
  Cpu& cpu = ThisCpu();
  if (--cpu.kernelDepth != 0) return;
  cpu.blocksSeen = cpu.machine->blocks_.load(std::memory_order_relaxed);  // a block after this one follows it
  cpu.kernelLock.unlock();
  // The machine keeps every wake-up for its life: one notified after the woken thread
  // has gone is a spurious wake of whoever has it now, which tests its words again.
  NotifyDeferred(cpu);
}

void Machine::WakeLater(Cpu& blocked) {
  if (blocked.processor != nullptr) {
    blocked.processor->MakeReady(blocked);
    return;
  }
  Cpu* self = CurrentCpuOrNull();
  if (self != nullptr && self->machine == this && self->kernelDepth > 0 && self->deferred < Cpu::kDeferredWakes) {
    self->deferredWakes[self->deferred++] = blocked.wake;
  } else {
    blocked.wake->notify_one();
  }
}

Cpu* Machine::FindCpu(ThreadId id) {
  auto it = std::find_if(cpus_.begin(), cpus_.end(), [id](Cpu* c) { return c->id == id; });
  return it == cpus_.end() ? nullptr : *it;
}

bool Machine::Inside() const {
  const Cpu* self = CurrentCpuOrNull();
  return self != nullptr && self->machine == this && self->kernelDepth > 0;
}

std::unique_lock<std::mutex> Machine::LockUnlessInside() const {
  return Inside() ? std::unique_lock<std::mutex>() : std::unique_lock<std::mutex>(kernel_);
}

bool Machine::IsBlocked(ThreadId id) {
  auto lock = LockUnlessInside();
  Cpu* cpu = FindCpu(id);
  return cpu != nullptr && cpu->blocked;
}

void Machine::WaitUntilBlocked(ThreadId id) {
  std::unique_lock<std::mutex> lock(kernel_);
  state_.wait(lock, [&] {
    Cpu* cpu = FindCpu(id);
    return cpu != nullptr && cpu->blocked && !cpu->woken && !cpu->interrupted;
  });
}

void Machine::WaitUntilBlockedOr(ThreadId id, const std::function<bool()>& done) {
  std::unique_lock<std::mutex> lock(kernel_);
  state_.wait(lock, [&] {
    Cpu* cpu = FindCpu(id);
    return done() || (cpu != nullptr && cpu->blocked && !cpu->woken && !cpu->interrupted);
  });
}

bool Machine::WaitUntilBlockedOr(ThreadId id, const std::function<bool()>& done,
                                 std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(kernel_);
  return state_.wait_until(lock, deadline, [&] {
    Cpu* cpu = FindCpu(id);
    return done() || (cpu != nullptr && cpu->blocked && !cpu->woken && !cpu->interrupted);
  });
}

void Machine::WaitUntil(const std::function<bool()>& done) {
  std::unique_lock<std::mutex> lock(kernel_);
  state_.wait(lock, done);
}

void Machine::ObserveStops(StopObserver observer) {
  std::lock_guard<std::mutex> lock(stopMutex_);
  stopObserver_ = std::move(observer);
}

void Machine::Stopping(Cpu& cpu, const char* line) {
  StopObserver observer;
  {
    std::lock_guard<std::mutex> lock(stopMutex_);
    observer = stopObserver_;
  }
  if (!observer) return;
  // Whoever waits on the machine's state must be able to look again, and the observer
  // to ask the machine for nothing that would wait for this thread.
  if (cpu.kernelLock.owns_lock()) cpu.kernelLock.unlock();
  state_.notify_all();
  observer(line);
}

void Machine::Notify() {
  { std::lock_guard<std::mutex> lock(kernel_); }  // a waiter is either before its test or waiting
  state_.notify_all();
}

void Machine::WakeWithoutEvent(ThreadId id) {
  auto lock = LockUnlessInside();
  Cpu* cpu = FindCpu(id);
  if (cpu == nullptr || !cpu->blocked || cpu->woken) return;
  cpu->woken = true;
  WakeLater(*cpu);
}

void Machine::UseProcessor(OneProcessor* processor) {
  std::lock_guard<std::mutex> lock(kernel_);
  for (const Cpu* cpu : cpus_) {
    if (cpu->processor != nullptr) Stop("the machine's processor changed while thread %u runs on it", cpu->id);
  }
  processor_ = processor;
}

void Machine::Signal(ThreadId id) {
  auto lock = LockUnlessInside();
  Cpu* cpu = FindCpu(id);
  if (cpu == nullptr) return;
  if (cpu->blocked) {
    cpu->interrupted = true;
    WakeLater(*cpu);
  } else {
    cpu->signalPending = true;
  }
}

std::uint32_t Machine::ProcRun(std::uint32_t eventId) {
  std::uint32_t count = 0;
  for (Cpu* cpu : cpus_) {
    if (cpu->blocked && cpu->blockedOn == eventId && !cpu->woken) {
      cpu->woken = true;
      if (!cpu->boosted) {
        std::lock_guard<std::mutex> lock(yieldMutex_);
        cpu->boosted = true;
        ++boosted_;
      }
      WakeLater(*cpu);
      ++count;
    }
  }
  return count;
}

bool Machine::ProcBlock(Cpu& cpu, std::uint32_t eventId, bool interruptible) {
  if (cpu.kernelDepth == 0) Stop("ProcBlock outside the kernel");
  if (interruptible && cpu.signalPending) {
    cpu.signalPending = false;
    return true;
  }
  EndBoost(cpu);
  cpu.blocked = true;
  cpu.woken = false;
  cpu.interrupted = false;
  cpu.blockedOn = eventId;
  state_.notify_all();
  // Those this thread woke may run once it waits: notify them now, under the lock.
  NotifyDeferred(cpu);
  AwaitWake(cpu, interruptible);
  if (!interruptible && cpu.interrupted) cpu.signalPending = true;
  const bool interrupted = !cpu.woken;
  cpu.blocked = false;
  cpu.woken = false;
  cpu.interrupted = false;
  RefreshClock();
  return interrupted;
}

// Waiting gives up the kernel lock; the thread runs again only once it has it back, so a
// waker's thread leaves the driver before the woken one goes on. On one processor it
// gives up the processor too, and a block may end at once with no event.
void Machine::AwaitWake(Cpu& cpu, bool interruptible) {
  const auto wakes = [&] { return cpu.woken || (interruptible && cpu.interrupted); };
  if (cpu.processor == nullptr) {
    cpu.wake->wait(cpu.kernelLock, wakes);
    return;
  }
  if (cpu.processor->WakesAtOnce()) cpu.woken = true;
  while (!wakes()) {
    cpu.kernelLock.unlock();
    cpu.processor->Block(cpu);
    cpu.kernelLock.lock();
  }
}

// A thread woken by ProcRun runs before those that yield, until it blocks again or
// leaves the machine; with no such thread, a yielding thread waits for the next one to
// block or leave, which is when another may have made the progress its refused call
// waits for. Each block lets one yielding thread go on, and each that goes on lets the
// next: they leave one after another, not as a herd, until one's call is accepted and
// wakes the reader, whose boost holds the rest back.
void Machine::EndBoost(Cpu& cpu) {
  {
    std::lock_guard<std::mutex> lock(yieldMutex_);
    ++blocks_;
    if (cpu.boosted) {
      cpu.boosted = false;
      --boosted_;
    }
  }
  yielders_.notify_one();
}

void Machine::Yield() {
  Cpu& cpu = ThisCpu();
  if (cpu.machine != this) Stop("Yield on a machine the thread is not bound to");
  RequireContext("Yield", Context::Application | Context::Task);
  const bool inside = cpu.kernelDepth > 0;
  if (inside) {
    cpu.kernelLock.unlock();
    NotifyDeferred(cpu);
  }
  if (cpu.processor != nullptr) {
    cpu.processor->Yield(cpu);
  } else {
    std::unique_lock<std::mutex> lock(yieldMutex_);
    // Outside the kernel: what it had seen when it left, with the call refused, so that a
    // block between that call and this yield counts.
    const std::uint64_t since = inside ? blocks_.load() : cpu.blocksSeen;
    yielders_.wait_for(lock, kTimeSlice, [&] { return blocks_ != since && boosted_ == 0; });
    lock.unlock();
    yielders_.notify_one();
  }
  if (inside) {
    cpu.kernelLock.lock();
    RefreshClock();
  }
}

// --- entries, clock, devices ---

void Machine::RegisterEntry(FarPtr address, EntryRoutine routine) {
  auto lock = LockUnlessInside();
  const auto key = std::uint32_t{WithoutRpl(address.selector)} << 16 | address.offset;
  entries_[key] = routine;
}

EntryRoutine Machine::FindEntry(FarPtr address) const {
  const auto key = std::uint32_t{WithoutRpl(address.selector)} << 16 | address.offset;
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : it->second;
}

void Machine::RefreshClock() {
  auto* s = reinterpret_cast<std::uint8_t*>(BytesOf(gisSelector_, nullptr).data());
  WriteGlobalInfo(s, clock_.Now());
}

void Machine::SetFixedTime(const DateTime& t) {
  auto lock = LockUnlessInside();
  clock_.SetFixed(t);
  RefreshClock();
}

void Machine::SetLiveTime() {
  auto lock = LockUnlessInside();
  clock_.SetLive();
  RefreshClock();
}

void Machine::RegisterDevice(const std::string& name, IdcAttachment attachment) {
  auto lock = LockUnlessInside();
  devices_[name] = attachment;
}

std::optional<IdcAttachment> Machine::AttachDD(const std::string& name) const {
  auto lock = LockUnlessInside();
  auto it = devices_.find(name);
  if (it == devices_.end()) return std::nullopt;
  return it->second;
}

std::uint32_t Machine::LockSegment(std::uint16_t selector) {
  auto lock = LockUnlessInside();
  // Handles are never 0 and never one still held, however long the machine runs.
  while (nextLockHandle_ == 0 || locks_.contains(nextLockHandle_)) ++nextLockHandle_;
  const std::uint32_t handle = nextLockHandle_++;
  locks_[handle] = selector;
  return handle;
}

void Machine::UnlockSegment(std::uint32_t handle) {
  auto lock = LockUnlessInside();
  locks_.erase(handle);
}

std::size_t Machine::Locks() const {
  auto lock = LockUnlessInside();
  return locks_.size();
}

// Once the log is full, each call overwrites the oldest: no allocation on a kernel
// service's path after the first few thousand calls.
void Machine::LogService(const ServiceCall& c) {
  if (serviceLog_.size() < kServiceLogKept) {
    serviceLog_.push_back(c);
  } else {
    serviceLog_[serviceLogOldest_] = c;
    serviceLogOldest_ = (serviceLogOldest_ + 1) % kServiceLogKept;
  }
  ++serviceCalls_;
}

void Machine::RecordStackUse(Cpu& cpu, std::uint32_t StackUse::*context, std::uint32_t bytes) {
  auto lock = LockUnlessInside();
  cpu.stackUse.*context = std::max(cpu.stackUse.*context, bytes);
}

StackUse Machine::StackUseOf(ThreadId id) {
  auto lock = LockUnlessInside();
  const Cpu* cpu = FindCpu(id);
  return cpu != nullptr ? cpu->stackUse : StackUse{};
}

void Machine::ClearStackUse(ThreadId id) {
  auto lock = LockUnlessInside();
  if (Cpu* cpu = FindCpu(id)) cpu->stackUse = StackUse{};
}

std::vector<ServiceCall> Machine::ServiceLog() {
  auto lock = LockUnlessInside();
  std::vector<ServiceCall> inOrder(serviceLog_.begin() + static_cast<std::ptrdiff_t>(serviceLogOldest_),
                                   serviceLog_.end());
  inOrder.insert(inOrder.end(), serviceLog_.begin(),
                 serviceLog_.begin() + static_cast<std::ptrdiff_t>(serviceLogOldest_));
  return inOrder;
}

std::uint64_t Machine::ServiceCalls() {
  auto lock = LockUnlessInside();
  return serviceCalls_;
}

void Machine::ClearServiceLog() {
  auto lock = LockUnlessInside();
  serviceLog_.clear();
  serviceLogOldest_ = 0;
  serviceCalls_ = 0;
}

}  // namespace platform
