#pragma once
// What the kernel keeps behind the process services: named queues and their elements,
// system semaphores, and the segments that DosAllocSeg and DosGiveSeg handed to
// processes. The machine owns one; destroying the machine drops all of it.
//
// It has a lock of its own, apart from the kernel lock: the process services run in
// processes, outside any driver, and a reader sleeps in DosReadQueue without keeping
// anyone else out of the kernel. Its lock is taken before the kernel lock, never after.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class Machine;
class Process;
struct Cpu;
using ThreadId = std::uint32_t;

enum class DosCall : std::uint8_t {
  CreateQueue,
  OpenQueue,
  WriteQueue,
  ReadQueue,
  PeekQueue,
  CloseQueue,
  CreateSem,
  OpenSem,
  CloseSem,
  AllocSeg,
  GiveSeg,
  FreeSeg,
  GetPID,
};

// A process service call as the stand-in saw it.
struct DosCallRecord {
  DosCall call{};
  std::uint16_t pid = 0;     // the calling process
  std::uint16_t result = 0;  // its return code
  bool operator==(const DosCallRecord&) const = default;
};

// One element of a queue: what its writer passed, and who that was.
struct QueueElement {
  std::uint16_t writer = 0;   // the writer's process id
  std::uint16_t request = 0;  // the writer's request code
  std::uint16_t length = 0;
  std::uint32_t address = 0;  // a value to the queue, never followed
  std::uint8_t priority = 0;
  std::uint16_t code = 0;  // names the element to DosPeekQueue and DosReadQueue; never 0
};

class KernelObjects {
 public:
  static constexpr std::size_t kMaxName = 259;         // characters of a queue or semaphore name
  static constexpr std::size_t kMaxElements = 0xFFFE;  // waiting in one queue
  static constexpr std::uint8_t kTopPriority = 15;
  static constexpr std::size_t kCallLogKept = 4096;  // the most recent calls, for CallLog

  explicit KernelObjects(Machine& machine);
  KernelObjects(const KernelObjects&) = delete;
  KernelObjects& operator=(const KernelObjects&) = delete;

  // --- the calls, for the process of `caller`, their arguments read from its memory
  // (see process_services.h); each answers an OS/2 return code ---
  std::uint16_t CreateQueue(const Cpu& caller, std::string_view name, std::uint16_t ordering, std::uint16_t& handle);
  std::uint16_t OpenQueue(const Cpu& caller, std::string_view name, std::uint16_t& owner, std::uint16_t& handle);
  std::uint16_t WriteQueue(const Cpu& caller, std::uint16_t handle, QueueElement element);
  enum class Take { Read, Peek };
  // The element that `code` names (0: the first), or for a peek the one after it;
  // when there is none yet and `wait` is set, the calling thread sleeps until there is.
  std::uint16_t TakeElement(const Cpu& caller, std::uint16_t handle, Take take, std::uint16_t code, bool wait,
                            std::uint32_t semaphore, QueueElement& element);
  std::uint16_t CloseQueue(const Cpu& caller, std::uint16_t handle);

  std::uint16_t CreateSem(const Cpu& caller, std::uint16_t noExclusive, std::string_view name, std::uint32_t& handle);
  std::uint16_t OpenSem(const Cpu& caller, std::string_view name, std::uint32_t& handle);
  std::uint16_t CloseSem(const Cpu& caller, std::uint32_t handle);

  std::uint16_t AllocSeg(const Cpu& caller, std::uint32_t size, std::uint16_t flags, std::uint16_t& selector);
  std::uint16_t GiveSeg(const Cpu& caller, std::uint16_t selector, std::uint16_t pid, std::uint16_t& recipient);
  std::uint16_t FreeSeg(const Cpu& caller, std::uint16_t selector);

  void Log(DosCallRecord call);

  // --- seen from outside: for tests that check what a call left behind ---
  bool QueueExists(std::string_view name);
  bool SemaphoreExists(std::string_view name);
  std::size_t QueueHandles(const Process& p);  // open, including those of removed queues
  std::size_t SemaphoreHandles(const Process& p);
  std::size_t SegmentsHeld(const Process& p);  // from DosAllocSeg and DosGiveSeg, not yet freed
  // A thread asleep in DosReadQueue or DosPeekQueue, waiting for an element.
  bool IsWaiting(ThreadId id);
  void WaitUntilWaiting(ThreadId id);
  std::vector<DosCallRecord> CallLog();  // the last kCallLogKept calls, in order
  void ClearCallLog();

 private:
  struct Queue {
    std::string name;  // upper case, as every name is kept and compared
    std::uint16_t owner = 0;
    std::uint16_t ordering = 0;
    std::deque<QueueElement> elements;  // in the order they are read
    std::set<std::uint16_t> codes;      // of the elements waiting
    std::uint16_t nextCode = 1;
  };
  struct QueueHandle {
    std::uint16_t pid = 0;
    std::uint32_t queue = 0;
    bool creator = false;  // closing this handle removes the queue
  };
  struct Semaphore {
    std::string name;
    bool exclusive = false;
    unsigned handles = 0;
  };
  struct SemaphoreHandle {
    std::uint16_t pid = 0;
    std::uint32_t semaphore = 0;
  };
  struct HeldSegment {
    std::uint16_t selector = 0;  // as it was handed out
    std::uint32_t physical = 0;  // the memory, the same for every holder of it
    bool giveable = false;
  };
  using SegmentKey = std::pair<std::uint16_t, std::uint16_t>;  // process id, selector without its RPL

  Queue* QueueOf(std::uint16_t handle, std::uint16_t pid);  // null unless the caller's and still there
  Queue* QueueNamed(const std::string& name);
  bool HoldsSemaphore(std::uint16_t pid, std::uint32_t handle) const;
  std::uint16_t NewQueueHandle();
  static std::uint16_t NewCode(Queue& q);
  static void Insert(Queue& q, const QueueElement& e);

  Machine& machine_;
  std::mutex mutex_;
  std::condition_variable arrived_;  // sleeping readers: an element came or a queue went
  std::condition_variable waiting_;  // observers: a reader went to sleep

  std::map<std::uint32_t, Queue> queues_;
  std::map<std::uint16_t, QueueHandle> queueHandles_;
  std::uint32_t nextQueue_ = 1;
  std::uint16_t nextQueueHandle_ = 1;

  std::map<std::uint32_t, Semaphore> semaphores_;
  std::map<std::uint32_t, SemaphoreHandle> semaphoreHandles_;
  std::uint32_t nextSemaphore_ = 1;
  std::uint32_t nextSemaphoreHandle_ = 0x00020001;

  std::map<SegmentKey, HeldSegment> segments_;

  std::multiset<ThreadId> sleepers_;
  std::deque<DosCallRecord> log_;
};

}  // namespace platform
