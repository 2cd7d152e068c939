#pragma once
// The one-record cycle as it runs on the stand-in: a reading process reads in a loop
// on a thread of its own; the calling driver, on the constructing thread, submits a
// probe each time the reader has blocked in its next read.
#include <atomic>
#include <cstdint>

#include "host/bound_thread.h"
#include "platform/caller_memory.h"
#include "platform/far_ptr.h"
#include "platform/reading_process.h"
#include "world.h"

namespace bench {

class Delivery {
 public:
  Delivery(World& w, platform::FarPtr probeBlock);
  ~Delivery();  // lets the reader take one last record, then ends its thread
  Delivery(const Delivery&) = delete;
  Delivery& operator=(const Delivery&) = delete;

  // One round trip: waits until the reader has taken the last record and blocks in
  // its next read, then submits the probe. Answers the submission's status.
  std::uint16_t Next();
  // Waits until the reader has taken the last record submitted and reads again.
  void Settle();

  // The number of the probe Next submits; 8 hex digits each, so that every record
  // of a run has the same length.
  static constexpr std::uint32_t kFirstNumber = 0x10000000;

 private:
  World& w_;
  platform::FarPtr probeBlock_;
  platform::CallerMemory statusMemory_;
  platform::FarPtr status_;
  const std::byte* statusBytes_;
  platform::ReadingProcess reader_;
  std::atomic<bool> stop_{false};
  std::uint32_t number_ = kFirstNumber;
  host::BoundThread thread_{w_.machine, reader_.Proc()};  // last: it ends before the reader goes
};

}  // namespace bench
