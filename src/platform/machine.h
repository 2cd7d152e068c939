#pragma once
// The stand-in OS/2 machine: descriptor tables, physical memory, processes, the
// threads that run on it, the kernel lock, the clock and global information
// segment, far entry points, and the device helper entry.
//
// One Machine owns everything it hands out; destroying it releases all of it.
// Host threads take part by binding themselves to a process (Machine::Bind).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/descriptor.h"
#include "platform/far_ptr.h"
#include "platform/physical_memory.h"
#include "platform/registers.h"
#include "platform/stack_use.h"

namespace platform {

class Machine;
class KernelObjects;
class OneProcessor;

class Process {
 public:
  explicit Process(std::uint16_t pid) : pid_(pid) {}
  std::uint16_t Pid() const { return pid_; }
  DescriptorTable& Ldt() { return ldt_; }
  const DescriptorTable& Ldt() const { return ldt_; }

 private:
  std::uint16_t pid_;
  DescriptorTable ldt_;
};

struct SegmentRequest {
  std::uint32_t size = 65536;  // 1 to 65536 bytes: the limit is size - 1
  SegmentType type = SegmentType::DataReadWrite;
  std::uint8_t dpl = 0;
  std::uint8_t rpl = 0;         // RPL of the selector handed back
  Process* ldt = nullptr;       // the process whose LDT holds it; null for the GDT
  Claim claim = Claim::Caller;  // Kernel: the kernel's own, which may use what is kept back for it
};

using ThreadId = std::uint32_t;

// One entry of a processor's descriptor cache: a descriptor as its table held it at a
// generation. It is used only while the table is still at that generation, so a
// segment freed, changed or put in the slot since is looked up again.
struct CachedDescriptor {
  const DescriptorTable* table = nullptr;  // null: the entry holds nothing
  std::uint16_t index = 0;
  std::uint64_t generation = 0;
  Descriptor descriptor;
};

// A data segment register as the processor holds it: the selector loaded (its visible
// part) and the descriptor read at the load (its hidden part), which every access
// through the register is checked against. The table's generation at the load tells
// whether the slot may have changed since: while it is the table's still, nothing has.
struct SegmentRegisterState {
  std::uint16_t selector = 0;
  const DescriptorTable* table = nullptr;  // null: the null selector, which no access may use
  std::uint64_t generation = 0;
  Descriptor descriptor;  // as read at the load
  bool readable = false;
  bool writable = false;
};

// One thread of the stand-in: the processor state a host thread carries while it
// is bound to the machine. Only its own thread touches the processor state; the
// scheduling words are guarded by the kernel lock.
struct Cpu {
  Machine* machine = nullptr;
  Process* process = nullptr;
  ThreadId id = 0;

  bool interruptFlag = true;
  int interruptDepth = 0;    // handlers running nested on this thread
  bool servingInit = false;  // inside the INIT request
  std::uint16_t stackSelector = 0;
  std::uint16_t sp = 0;

  // The host stack under the stand-in's stacks (stack_use.h): where painting must stop,
  // the measurement under way, and the deepest uses seen. Only its own thread writes
  // them, the uses under the kernel lock, so that an observer may read those.
  std::byte* hostStackEnd = nullptr;
  StackMeasure* stackMeasure = nullptr;
  StackUse stackUse;

  int kernelDepth = 0;
  std::unique_lock<std::mutex> kernelLock;

  // Scheduling, under the kernel lock.
  bool blocked = false;
  bool woken = false;
  bool interrupted = false;
  bool signalPending = false;
  // Woken by ProcRun and not yet blocked again: a yielding thread waits for it (Yield).
  bool boosted = false;
  // How many blocks and leavings of threads the machine had seen when this thread last
  // left the kernel: what a yield after a refused call waits to see move on.
  std::uint64_t blocksSeen = 0;
  std::uint32_t blockedOn = 0;
  // The thread waits here while blocked: ProcRun and Signal wake it, and only it. The
  // machine owns it, so that a waker may notify it after leaving the kernel.
  std::condition_variable* wake = nullptr;
  // Threads this one has woken inside the kernel: notified once it has left, so that a
  // woken thread does not wake only to wait again for the kernel lock.
  static constexpr std::size_t kDeferredWakes = 4;
  std::condition_variable* deferredWakes[kDeferredWakes] = {};
  std::size_t deferred = 0;

  // The descriptors last looked up, by slot index: what the segment registers hold once
  // loaded, so that an access checks only limit and rights.
  static constexpr std::size_t kCachedDescriptors = 8;
  CachedDescriptor descriptorCache[kCachedDescriptors];

  // ES and DS, by SegmentRegister (cpu.h). SS and CS are stackSelector and the far
  // call's target.
  static constexpr std::size_t kSegmentRegisters = 2;
  SegmentRegisterState segments[kSegmentRegisters];

  // The one processor the thread runs on, when the machine has one (one_processor.h);
  // null while every thread runs at once.
  OneProcessor* processor = nullptr;

  // An interrupt armed on this thread: the handler runs at the countdown-th
  // interrupt window that finds interrupts enabled.
  std::function<void()> pendingInterrupt;
  unsigned interruptCountdown = 0;

  void Push(std::uint16_t word);
  std::uint16_t Pop();
};

// A kernel service call as the stand-in saw it: every register the driver passed, so
// that a test can ask what it asked for, and what came back.
struct ServiceCall {
  std::uint8_t function = 0;     // DL
  std::uint8_t subfunction = 0;  // DH
  bool failed = false;           // returned with carry set
  bool supported = true;         // false: an option the stand-in does not model, refused with carry
  bool atInterrupt = false;      // called at interrupt time
  FarPtr address;                // ES:BX of DevDone, DS:SI of VirtToPhys; else null
  Registers in;                  // as the driver called the service
  Registers out;                 // as the service returned, its carry and zero flags among them
};

// The name of the device helper service of a function code (DL), as the stand-in
// serves it; null for one it does not serve.
const char* ServiceName(std::uint8_t function);

struct IdcAttachment {
  FarPtr entry;                // the protected-mode IDC entry
  std::uint16_t dataSelector;  // the driver's data segment, to be loaded into DS
};

class Machine {
 public:
  static constexpr std::uint16_t kHugeIncrement = 8;
  static constexpr std::uint32_t kStackSize = 8192;
  // GDT slots at the top of the table that only the kernel's own segments may take.
  static constexpr std::uint16_t kReservedGdtSlots = 256;
  // Service calls kept for ServiceLog: the most recent, so that a long run stays bounded.
  static constexpr std::size_t kServiceLogKept = 4096;

  Machine();
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Processes. The kernel process is the context of calling drivers' threads.
  Process& KernelProcess() { return *processes_.front(); }
  Process& CreateProcess();
  Process* FindProcess(std::uint16_t pid);  // null for an id no process has

  // Segments. Allocation answers selector 0 when the table or physical memory has no room;
  // a failed allocation leaves nothing behind.
  std::uint16_t AllocSegment(const SegmentRequest& wanted);
  // A huge object: `segments` segments of 64 KB whose selectors lie kHugeIncrement
  // apart, the last of them `lastSize` bytes long. Answers its first selector.
  std::uint16_t AllocHuge(std::uint16_t segments, std::uint32_t lastSize, SegmentRequest wanted);
  // A segment over storage owned elsewhere (a loaded module's segments).
  std::uint16_t MapStorage(std::byte* host, std::uint32_t size, const SegmentRequest& wanted);
  // A new selector for `length` bytes at a physical address, as PhysToUVirt makes one;
  // 0 unless the range lies inside one block of physical memory.
  std::uint16_t MapPhysical(std::uint32_t physical, std::uint32_t length, const SegmentRequest& wanted);
  bool FreeSegment(std::uint16_t selector, Process* ldt = nullptr);

  // A segment in a slot of the caller's choosing, as a memory image names it: slot
  // `index` of the GDT (of wanted.ldt's LDT when given), zeroed storage of wanted.size
  // bytes, any type but Empty. Answers its selector with wanted.rpl; 0 when the slot
  // is 0, beyond the table or taken, or the size or type cannot be had.
  std::uint16_t PlaceSegment(std::uint16_t index, const SegmentRequest& wanted);
  // A further selector, in `to`'s LDT, for the memory of a segment that `from` names, as
  // a shared segment is given to another process: the same type, privilege and bytes,
  // which stay until the last selector over them is freed. 0 when the selector names no
  // memory of its own or `to`'s table is full.
  std::uint16_t ShareSegment(std::uint16_t selector, const Process* from, Process& to);

  // The descriptor a selector names, seen from a process (its LDT for TI = 1), as a
  // copy: what a running thread looks up, inside the kernel or outside it, while other
  // threads install and free segments.
  std::optional<Descriptor> DescriptorOf(std::uint16_t selector, const Process* ldt) const;
  // The same for a thread of this machine, from its own processor state: the lookups
  // of far accesses, the most frequent of all.
  std::optional<Descriptor> DescriptorFor(std::uint16_t selector, const Cpu& cpu) const;
  // The same through the thread's descriptor cache, in place: null for none. Valid until
  // the thread's next lookup.
  const Descriptor* CachedDescriptorFor(std::uint16_t selector, Cpu& cpu) const;
  // The table a selector names for a thread of this machine: the GDT, or its process's LDT.
  const DescriptorTable& TableOf(std::uint16_t selector, const Cpu& cpu) const {
    return TableFor(selector, cpu.process);
  }
  // The same, in place: for tests and tools on a machine no other thread is changing.
  const Descriptor* Lookup(std::uint16_t selector, const Process* ldt) const;
  // A segment's bytes, for tests and tools that build or inspect memory; no checks.
  std::span<std::byte> Bytes(std::uint16_t selector, Process* ldt = nullptr);
  std::uint16_t GdtInUse() const { return gdt_.InUse(); }
  PhysicalMemory& Physical() { return physical_; }

  // Threads. While the returned object lives, the calling host thread runs on this
  // machine as a thread of `process`, with its own stack segment.
  class Binding {
   public:
    Binding(Machine& m, Process& p);
    ~Binding();
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;
    ThreadId Id() const { return cpu_.id; }
    Cpu& ThisCpu() { return cpu_; }

   private:
    Machine& machine_;
    Cpu cpu_;
    Cpu* previous_;
  };

  // The kernel lock, held by every thread inside the kernel or a driver. Nests on one
  // thread (an interrupt handler runs inside the code it interrupted).
  class KernelSection {
   public:
    KernelSection();
    ~KernelSection();
    KernelSection(const KernelSection&) = delete;
    KernelSection& operator=(const KernelSection&) = delete;
  };

  // Scheduling, seen from outside: for tests that synchronise on state.
  bool IsBlocked(ThreadId id);
  void WaitUntilBlocked(ThreadId id);
  // Waits until the thread is blocked or `done` holds. `done` is tested under the kernel
  // lock each time a thread blocks and each time an observer calls Notify.
  void WaitUntilBlockedOr(ThreadId id, const std::function<bool()>& done);
  // The same, giving up at `deadline`: false when it passed first.
  bool WaitUntilBlockedOr(ThreadId id, const std::function<bool()>& done,
                          std::chrono::steady_clock::time_point deadline);
  // Waits until `done` holds, tested as above.
  void WaitUntil(const std::function<bool()>& done);
  void Notify();

  // A stop of this machine (a fault, a service where the kernel forbids it) ends the
  // program with its one line, as the real kernel stops the system. An observer set
  // here is told the line first, on the thread that stopped, once that thread has given
  // up the kernel lock and the waiters above have been told to look again. It must not
  // return: it may keep the thread waiting for ever, so that the rest of the program
  // goes on without the machine. If it returns, the program ends as without it. A null
  // observer puts the default back.
  using StopObserver = std::function<void(const char* line)>;
  void ObserveStops(StopObserver observer);
  // A wake-up of a blocked thread with no event, as a kernel may give one (a ProcRun
  // meant for another event on the same identifier): its ProcBlock returns as woken.
  // Nothing for a thread not blocked.
  void WakeWithoutEvent(ThreadId id);
  // Threads bound from now on run on `processor`, one at a time (one_processor.h); null
  // gives them back every host processor. Set while no thread of an earlier processor
  // is bound.
  void UseProcessor(OneProcessor* processor);
  // A signal to a thread: an interruptible block returns "interrupted"; a thread not
  // blocked keeps the signal for its next interruptible block.
  void Signal(ThreadId id);

  // Far entry points: code at a code-segment address.
  void RegisterEntry(FarPtr address, EntryRoutine routine);
  FarPtr DevHlpEntry() const { return devHlpEntry_; }

  // Clock and the global information segment.
  void SetFixedTime(const DateTime& t);
  void SetLiveTime();
  std::uint16_t GlobalInfoSelector() const { return gisSelector_; }
  std::uint16_t DosVariablesSelector() const { return dosVarSelector_; }

  // Devices with an IDC entry, registered by the loader.
  void RegisterDevice(const std::string& name, IdcAttachment attachment);
  std::optional<IdcAttachment> AttachDD(const std::string& name) const;

  // Locks on segments, taken with the Lock service or by the kernel for I/O.
  std::uint32_t LockSegment(std::uint16_t selector);
  void UnlockSegment(std::uint32_t handle);
  std::size_t Locks() const;

  // Calls that have returned through CallIdc, counted under the kernel lock: the
  // order in which they left the driver.
  std::uint64_t CountReturn() { return ++returns_; }

  // The deepest stack uses a bound thread has made since it bound or since the last
  // clear, per context (stack_use.h); none for a thread no longer bound.
  StackUse StackUseOf(ThreadId id);
  void ClearStackUse(ThreadId id);

  // The last kServiceLogKept service calls, in order, and how many there were in all
  // since the log was last cleared.
  std::vector<ServiceCall> ServiceLog();
  std::uint64_t ServiceCalls();
  void ClearServiceLog();

  // What the process services keep: queues, system semaphores, the segments they
  // handed out (see process_services.h and kernel_objects.h).
  KernelObjects& Objects() { return *objects_; }

  // --- used by the running thread (see cpu.h) ---
  // A stop on a thread of this machine: the observer's turn, when one is set.
  void Stopping(Cpu& cpu, const char* line);
  EntryRoutine FindEntry(FarPtr address) const;
  void RefreshClock();  // with the kernel lock held
  void LogService(const ServiceCall& c);
  // A measured use of the running thread's stack, kept when deeper than the last.
  void RecordStackUse(Cpu& cpu, std::uint32_t StackUse::*context, std::uint32_t bytes);
  std::uint32_t ProcRun(std::uint32_t eventId);
  // Blocks the running thread on an event; true when interrupted (only when
  // interruptible: a signal to an uninterruptible sleep stays pending).
  bool ProcBlock(Cpu& cpu, std::uint32_t eventId, bool interruptible);
  // Wakes a blocked thread whose woken or interrupted word is set: at once, or when the
  // running thread leaves the kernel.
  void WakeLater(Cpu& blocked);

  // The kernel's yield, as a calling driver's thread at task time asks for it before it
  // tries a refused call again: the processor goes to the other threads for at most one
  // time slice. The running thread goes on once another thread has blocked or left the
  // machine and none that ProcRun woke is still running (it runs until it blocks
  // again), or once the slice is over. Inside the kernel it gives up the kernel lock
  // while it waits.
  static constexpr std::chrono::milliseconds kTimeSlice{20};
  void Yield();

 private:
  DescriptorTable& TableFor(std::uint16_t selector, const Process* ldt);
  const DescriptorTable& TableFor(std::uint16_t selector, const Process* ldt) const;
  std::uint16_t Install(const SegmentRequest& wanted, std::byte* host, std::uint32_t physical, bool owns);
  // Where a search for free slots of this request ends: callers' GDT segments stop short
  // of the kernel's reserve.
  static std::uint16_t SlotsEnd(const SegmentRequest& wanted);
  Cpu* FindCpu(ThreadId id);
  std::span<std::byte> BytesOf(std::uint16_t selector, Process* ldt);  // the kernel lock is held
  // Whether the calling thread runs inside this machine's kernel, holding its lock.
  bool Inside() const;
  // The kernel lock for an observer, unless the calling thread is inside already.
  std::unique_lock<std::mutex> LockUnlessInside() const;

  PhysicalMemory physical_;
  DescriptorTable gdt_;
  std::vector<std::unique_ptr<Process>> processes_;

  mutable std::mutex kernel_;
  std::condition_variable state_;  // observers wait here for a thread to block
  // Each bound thread's wake-up; kept for the machine's life and handed to later threads.
  std::deque<std::condition_variable> wakes_;
  std::vector<std::condition_variable*> freeWakes_;
  std::vector<Cpu*> cpus_;
  ThreadId nextThread_ = 1;
  OneProcessor* processor_ = nullptr;

  // Threads woken by ProcRun that have not blocked again (changed under the kernel lock
  // and the yield lock), and the yielding threads that wait for them to be gone, under a lock of their own so
  // that a yield costs the kernel lock nothing.
  void EndBoost(Cpu& cpu);                       // the kernel lock is held
  void AwaitWake(Cpu& cpu, bool interruptible);  // ProcBlock's wait, the kernel lock held
  std::mutex yieldMutex_;
  int boosted_ = 0;
  std::atomic<std::uint64_t> blocks_{0};  // blocks and leavings of threads, ever
  std::condition_variable yielders_;

  std::map<std::uint32_t, EntryRoutine> entries_;
  FarPtr devHlpEntry_;
  std::uint16_t kernelCode_ = 0;

  Clock clock_;
  std::uint16_t gisSelector_ = 0;
  std::uint16_t dosVarSelector_ = 0;

  std::map<std::string, IdcAttachment> devices_;
  std::map<std::uint32_t, std::uint16_t> locks_;
  std::uint32_t nextLockHandle_ = 0x00010001;
  std::vector<ServiceCall> serviceLog_;  // a ring once full: the oldest at serviceLogOldest_
  std::size_t serviceLogOldest_ = 0;
  std::uint64_t serviceCalls_ = 0;
  std::uint64_t returns_ = 0;
  std::mutex stopMutex_;  // guards the observer alone: a stop may come with the kernel lock held
  StopObserver stopObserver_;

  // Last, so that it goes first: it refers to the processes and the tables above.
  std::unique_ptr<KernelObjects> objects_;
};

}  // namespace platform
