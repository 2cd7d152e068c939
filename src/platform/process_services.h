#pragma once
// The OS/2 process services that a process calls from a thread bound to it (see
// Machine::Binding): queues, system semaphores, segments and its own identity.
//
// Arguments cross as the kernel takes them: names, and the places that receive results,
// as far pointers into the caller's memory; handles, process ids and selectors as words;
// a queue element as a request code, a length and a 32-bit address. Each call answers
// an OS/2 return code (dos_errors.h); results are written only on success. A pointer
// that the caller's memory does not back is a protection fault there, as in the caller:
// the machine stops.
//
// They run outside the kernel lock, as calls of a process do, with interrupts enabled as
// a process's code runs; a thread inside a driver must not make them, nor a thread with
// interrupts disabled (the table in process_services.cpp). A thread of the kernel
// process has no process to act for and is answered "not supported".
#include <cstdint>

#include "platform/dos_errors.h"
#include "platform/far_ptr.h"

namespace platform {

// Orderings of DosCreateQueue.
inline constexpr std::uint16_t kQueueFifo = 0;
inline constexpr std::uint16_t kQueueLifo = 1;
inline constexpr std::uint16_t kQueuePriority = 2;  // 15 first; equal priorities first in, first out

// Flags of DosAllocSeg.
inline constexpr std::uint16_t kSegGiveable = 0x0001;
inline constexpr std::uint16_t kSegGettable = 0x0002;
inline constexpr std::uint16_t kSegDiscardable = 0x0004;  // not modelled: answered "not supported"

// The no-wait flag of DosReadQueue and DosPeekQueue.
inline constexpr std::uint8_t kQueueWait = 0;
inline constexpr std::uint8_t kQueueNoWait = 1;

// Queues. A queue belongs to the process that creates it, the only one that may read or
// peek it; others open it by name and write. Names begin with \QUEUES\ and are one
// namespace for the whole machine, compared without regard to case. The creator's
// DosCloseQueue removes the queue: its elements are dropped, a reader asleep in it
// wakes with ERROR_QUE_INVALID_HANDLE, and so does every later use of another
// process's handle to it.
std::uint16_t DosCreateQueue(FarPtr queueHandle, std::uint16_t ordering, FarPtr name);
std::uint16_t DosOpenQueue(FarPtr ownerPid, FarPtr queueHandle, FarPtr name);
std::uint16_t DosWriteQueue(std::uint16_t queue, std::uint16_t request, std::uint16_t length, std::uint32_t address,
                            std::uint8_t priority);
// `request` receives the writer's process id, then its request code; `length` a word,
// `address` the 32-bit element address, `priority` a byte. Element code 0 takes the
// first element; another takes the element that DosPeekQueue named by it. With no-wait
// 0 the thread sleeps until an element arrives. The semaphore, when not 0, must be one
// the caller has open.
std::uint16_t DosReadQueue(std::uint16_t queue, FarPtr request, FarPtr length, FarPtr address,
                           std::uint16_t elementCode, std::uint8_t noWait, FarPtr priority, std::uint32_t semaphore);
// The same, leaving the element in the queue. `elementCode` is a word read and written:
// 0 looks at the first element, another code at the one after that element; it receives
// the code of the element looked at.
std::uint16_t DosPeekQueue(std::uint16_t queue, FarPtr request, FarPtr length, FarPtr address, FarPtr elementCode,
                           std::uint8_t noWait, FarPtr priority, std::uint32_t semaphore);
std::uint16_t DosCloseQueue(std::uint16_t queue);

// System semaphores, named \SEM\...: one namespace for the whole machine; a semaphore
// lasts until the last handle to it is closed. Their ownership calls are not modelled.
std::uint16_t DosCreateSem(std::uint16_t noExclusive, FarPtr semaphoreHandle, FarPtr name);
std::uint16_t DosOpenSem(FarPtr semaphoreHandle, FarPtr name);
std::uint16_t DosCloseSem(std::uint32_t semaphore);

// Segments in the caller's LDT; a size of 0 asks for 65536 bytes. A giveable segment
// given to another process gets a selector in that process's LDT, over the same bytes,
// which that process frees; the bytes last until every holder has freed its selector.
std::uint16_t DosAllocSeg(std::uint16_t size, FarPtr selector, std::uint16_t flags);
std::uint16_t DosGiveSeg(std::uint16_t selector, std::uint16_t pid, FarPtr recipientSelector);
std::uint16_t DosFreeSeg(std::uint16_t selector);

// Six bytes: the caller's process id, thread id and parent process id (0: none known).
std::uint16_t DosGetPID(FarPtr pidInfo);

}  // namespace platform
