// The process service calls: arguments taken from the caller's memory, the work done by
// the machine's kernel objects, results written back, and every call logged.
#include "platform/process_services.h"

#include <string>

#include "platform/cpu.h"
#include "platform/internal.h"
#include "platform/kernel_objects.h"
#include "platform/machine.h"

namespace platform {

namespace {

// What the kernel allows of a call of any process service: it is a call from a
// process's own code, never from inside the kernel or a driver, nor at interrupt time,
// where a sleep in it would hang the system; a process's code runs with interrupts
// enabled, and the call returns with them so.
constexpr ServiceRules kFromProcessCode{static_cast<unsigned>(Context::Application), EntryFlag::Enabled,
                                        ReturnFlag::AsCalled};

const char* NameOf(DosCall call) {
  switch (call) {
    case DosCall::CreateQueue: return "DosCreateQueue";
    case DosCall::OpenQueue: return "DosOpenQueue";
    case DosCall::WriteQueue: return "DosWriteQueue";
    case DosCall::ReadQueue: return "DosReadQueue";
    case DosCall::PeekQueue: return "DosPeekQueue";
    case DosCall::CloseQueue: return "DosCloseQueue";
    case DosCall::CreateSem: return "DosCreateSem";
    case DosCall::OpenSem: return "DosOpenSem";
    case DosCall::CloseSem: return "DosCloseSem";
    case DosCall::AllocSeg: return "DosAllocSeg";
    case DosCall::GiveSeg: return "DosGiveSeg";
    case DosCall::FreeSeg: return "DosFreeSeg";
    case DosCall::GetPID: return "DosGetPID";
  }
  return "a process service";
}

bool HasNoProcess(const Cpu& cpu) { return cpu.process == &cpu.machine->KernelProcess(); }

// Every process service's prologue and epilogue: ServiceFrame checks the row's context
// and flag and opens the windows of entry and exit. A thread of the kernel process has
// no process to act for and is answered "not supported". Every call is logged with its
// answer.
template <typename Work>
std::uint16_t Serve(DosCall call, Work work) {
  const ServiceFrame frame(NameOf(call), kFromProcessCode);
  const Cpu& cpu = ThisCpu();
  KernelObjects& objects = cpu.machine->Objects();
  const std::uint16_t result = HasNoProcess(cpu) ? dos::kErrorInvalidFunction : work(cpu, objects);
  objects.Log({call, cpu.process->Pid(), result});
  return result;
}

FarPtr Next(FarPtr p, std::uint16_t n) { return FarPtr{static_cast<std::uint16_t>(p.offset + n), p.selector}; }

// Output places are checked before anything is done, so that a bad one faults before
// the call has changed anything.
void Writable(FarPtr p, std::uint32_t count) { Access(p, count, AccessKind::Write); }

void PutByte(FarPtr p, std::uint8_t v) { *Access(p, 1, AccessKind::Write) = std::byte{v}; }

void PutWord(FarPtr p, std::uint16_t v) { StoreWord(Access(p, 2, AccessKind::Write), v); }

// All four bytes checked at once, so that a value that runs off the end of its segment
// faults rather than wrapping to the segment's start; then moved a word at a time.
void PutLong(FarPtr p, std::uint32_t v) {
  std::byte bytes[4];
  StoreLong(bytes, v);
  Move(p, bytes, 4, AccessKind::Write);
}

std::uint16_t GetWord(FarPtr p) { return LoadWord(Access(p, 2, AccessKind::Read)); }

// A NUL-terminated name, read up to one character more than any valid name holds, so
// that the kernel objects can tell a name that is too long.
std::string ReadName(FarPtr p) {
  std::string name;
  while (name.size() <= KernelObjects::kMaxName) {
    const auto c = static_cast<char>(std::to_integer<unsigned char>(*Access(p, 1, AccessKind::Read)));
    if (c == '\0') break;
    name.push_back(c);
    if (p.offset == 0xFFFF) Fault("read", p, 2);  // the name runs off the end of its segment
    p = Next(p, 1);
  }
  return name;
}

void PutElement(const QueueElement& e, FarPtr request, FarPtr length, FarPtr address, FarPtr priority) {
  PutWord(request, e.writer);
  PutWord(Next(request, 2), e.request);
  PutWord(length, e.length);
  PutLong(address, e.address);
  PutByte(priority, e.priority);
}

}  // namespace

std::uint16_t DosCreateQueue(FarPtr queueHandle, std::uint16_t ordering, FarPtr name) {
  return Serve(DosCall::CreateQueue, [&](const Cpu& cpu, KernelObjects& objects) -> std::uint16_t {
    Writable(queueHandle, 2);
    std::uint16_t handle = 0;
    const auto rc = objects.CreateQueue(cpu, ReadName(name), ordering, handle);
    if (rc == dos::kNoError) PutWord(queueHandle, handle);
    return rc;
  });
}

std::uint16_t DosOpenQueue(FarPtr ownerPid, FarPtr queueHandle, FarPtr name) {
  return Serve(DosCall::OpenQueue, [&](const Cpu& cpu, KernelObjects& objects) -> std::uint16_t {
    Writable(ownerPid, 2);
    Writable(queueHandle, 2);
    std::uint16_t owner = 0, handle = 0;
    const auto rc = objects.OpenQueue(cpu, ReadName(name), owner, handle);
    if (rc == dos::kNoError) {
      PutWord(ownerPid, owner);
      PutWord(queueHandle, handle);
    }
    return rc;
  });
}

std::uint16_t DosWriteQueue(std::uint16_t queue, std::uint16_t request, std::uint16_t length, std::uint32_t address,
                            std::uint8_t priority) {
  return Serve(DosCall::WriteQueue, [&](const Cpu& cpu, KernelObjects& objects) -> std::uint16_t {
    const QueueElement e{.request = request, .length = length, .address = address, .priority = priority};
    return objects.WriteQueue(cpu, queue, e);
  });
}

std::uint16_t DosReadQueue(std::uint16_t queue, FarPtr request, FarPtr length, FarPtr address,
                           std::uint16_t elementCode, std::uint8_t noWait, FarPtr priority, std::uint32_t semaphore) {
  return Serve(DosCall::ReadQueue, [&](const Cpu& cpu, KernelObjects& objects) -> std::uint16_t {
    if (noWait > kQueueNoWait) return dos::kErrorInvalidParameter;
    Writable(request, 4);
    Writable(length, 2);
    Writable(address, 4);
    Writable(priority, 1);
    QueueElement e;
    const auto rc = objects.TakeElement(cpu, queue, KernelObjects::Take::Read, elementCode, noWait == kQueueWait,
                                        semaphore, e);
    if (rc == dos::kNoError) PutElement(e, request, length, address, priority);
    return rc;
  });
}

std::uint16_t DosPeekQueue(std::uint16_t queue, FarPtr request, FarPtr length, FarPtr address, FarPtr elementCode,
                           std::uint8_t noWait, FarPtr priority, std::uint32_t semaphore) {
  return Serve(DosCall::PeekQueue, [&](const Cpu& cpu, KernelObjects& objects) -> std::uint16_t {
    if (noWait > kQueueNoWait) return dos::kErrorInvalidParameter;
    Writable(request, 4);
    Writable(length, 2);
    Writable(address, 4);
    Writable(elementCode, 2);
    Writable(priority, 1);
    QueueElement e;
    const auto rc = objects.TakeElement(cpu, queue, KernelObjects::Take::Peek, GetWord(elementCode),
                                        noWait == kQueueWait, semaphore, e);
    if (rc == dos::kNoError) {
      PutElement(e, request, length, address, priority);
      PutWord(elementCode, e.code);
    }
    return rc;
  });
}

std::uint16_t DosCloseQueue(std::uint16_t queue) {
  return Serve(DosCall::CloseQueue,
               [&](const Cpu& cpu, KernelObjects& objects) -> std::uint16_t { return objects.CloseQueue(cpu, queue); });
}

std::uint16_t DosCreateSem(std::uint16_t noExclusive, FarPtr semaphoreHandle, FarPtr name) {
  return Serve(DosCall::CreateSem, [&](const Cpu& cpu, KernelObjects& objects) -> std::uint16_t {
    Writable(semaphoreHandle, 4);
    std::uint32_t handle = 0;
    const auto rc = objects.CreateSem(cpu, noExclusive, ReadName(name), handle);
    if (rc == dos::kNoError) PutLong(semaphoreHandle, handle);
    return rc;
  });
}

std::uint16_t DosOpenSem(FarPtr semaphoreHandle, FarPtr name) {
  return Serve(DosCall::OpenSem, [&](const Cpu& cpu, KernelObjects& objects) -> std::uint16_t {
    Writable(semaphoreHandle, 4);
    std::uint32_t handle = 0;
    const auto rc = objects.OpenSem(cpu, ReadName(name), handle);
    if (rc == dos::kNoError) PutLong(semaphoreHandle, handle);
    return rc;
  });
}

std::uint16_t DosCloseSem(std::uint32_t semaphore) {
  return Serve(DosCall::CloseSem, [&](const Cpu& cpu, KernelObjects& objects) -> std::uint16_t {
    return objects.CloseSem(cpu, semaphore);
  });
}

std::uint16_t DosAllocSeg(std::uint16_t size, FarPtr selector, std::uint16_t flags) {
  return Serve(DosCall::AllocSeg, [&](const Cpu& cpu, KernelObjects& objects) -> std::uint16_t {
    Writable(selector, 2);
    std::uint16_t sel = 0;
    const std::uint32_t bytes = size == 0 ? 65536 : size;
    const auto rc = objects.AllocSeg(cpu, bytes, flags, sel);
    if (rc == dos::kNoError) PutWord(selector, sel);
    return rc;
  });
}

std::uint16_t DosGiveSeg(std::uint16_t selector, std::uint16_t pid, FarPtr recipientSelector) {
  return Serve(DosCall::GiveSeg, [&](const Cpu& cpu, KernelObjects& objects) -> std::uint16_t {
    Writable(recipientSelector, 2);
    std::uint16_t given = 0;
    const auto rc = objects.GiveSeg(cpu, selector, pid, given);
    if (rc == dos::kNoError) PutWord(recipientSelector, given);
    return rc;
  });
}

std::uint16_t DosFreeSeg(std::uint16_t selector) {
  return Serve(DosCall::FreeSeg,
               [&](const Cpu& cpu, KernelObjects& objects) -> std::uint16_t { return objects.FreeSeg(cpu, selector); });
}

std::uint16_t DosGetPID(FarPtr pidInfo) {
  return Serve(DosCall::GetPID, [&](const Cpu& cpu, KernelObjects&) -> std::uint16_t {
    Writable(pidInfo, 6);
    PutWord(pidInfo, cpu.process->Pid());
    PutWord(Next(pidInfo, 2), static_cast<std::uint16_t>(cpu.id & 0xFFFF));
    PutWord(Next(pidInfo, 4), 0);
    return dos::kNoError;
  });
}

}  // namespace platform
