#pragma once
// The channel record: what a process holds for one channel, laid out as the library's
// callers lay it out, in their own memory.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace queue {

#pragma pack(push, 1)
struct QueueChannel {
  std::uint16_t queueHandle;      // from DosCreateQueue or DosOpenQueue
  std::uint32_t semaphoreHandle;  // from DosCreateSem or DosOpenSem
  std::uint16_t ownerPid;         // the queue's owner: the creator itself, or as DosOpenQueue told an opener
  std::uint8_t allocated;         // 1: OpenChannel allocated the record, and frees it on close or failure
  std::uint8_t created;           // 1 after a successful create; an open leaves it as it was
  char queueName[200];            // the full queue name, NUL-terminated
};
#pragma pack(pop)

static_assert(sizeof(QueueChannel) == 210);
static_assert(offsetof(QueueChannel, queueHandle) == 0);
static_assert(offsetof(QueueChannel, semaphoreHandle) == 2);
static_assert(offsetof(QueueChannel, ownerPid) == 6);
static_assert(offsetof(QueueChannel, allocated) == 8);
static_assert(offsetof(QueueChannel, created) == 9);
static_assert(offsetof(QueueChannel, queueName) == 10);

// A channel named N has the queue "\QUEUES\QOR\" N ".QUE" and the semaphore
// "\SEM\QOR\" N ".SEM".
inline constexpr std::string_view kQueuePrefix = "\\QUEUES\\QOR\\";
inline constexpr std::string_view kQueueSuffix = ".QUE";
inline constexpr std::string_view kSemaphorePrefix = "\\SEM\\QOR\\";
inline constexpr std::string_view kSemaphoreSuffix = ".SEM";

// The longest channel name whose queue name fits the record with its NUL.
inline constexpr std::uint16_t kMaxChannelName = sizeof(QueueChannel::queueName) - 1 - kQueuePrefix.size() -
                                                 kQueueSuffix.size();
static_assert(kMaxChannelName == 183);
// The semaphore name is built in a buffer of the same size, and fits whenever the queue name does.
inline constexpr std::uint16_t kNameBuffer = sizeof(QueueChannel::queueName);
static_assert(kSemaphorePrefix.size() + kSemaphoreSuffix.size() <= kQueuePrefix.size() + kQueueSuffix.size());

}  // namespace queue
