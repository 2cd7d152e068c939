#pragma once
// A machine with a few processes on it, each with memory of its own in its LDT and a
// thread bound to it, and ways to look at that memory from the test.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "host/bound_thread.h"
#include "platform/caller_memory.h"
#include "platform/kernel_objects.h"
#include "platform/machine.h"
#include "queue/channel_record.h"

namespace queue_testing {

using platform::FarPtr;

struct Party {
  explicit Party(platform::Machine& m)
      : proc(m.CreateProcess()), memory(m, {.size = 8192, .dpl = 3, .rpl = 3, .ldt = &proc}), thread(m, proc) {}

  platform::Process& proc;
  platform::CallerMemory memory;
  host::BoundThread thread;  // last: it ends before the memory goes
};

class Parties {
 public:
  explicit Parties(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) parties_.push_back(std::make_unique<Party>(machine));
  }

  platform::Machine machine;
  platform::KernelObjects& objects = machine.Objects();

  Party& operator[](std::size_t i) { return *parties_[i]; }

  // Bytes at a far pointer into a party's memory.
  std::byte* At(Party& p, FarPtr at) { return machine.Bytes(at.selector, &p.proc).data() + at.offset; }
  std::uint16_t Word(Party& p, FarPtr at) {
    std::uint16_t v;
    std::memcpy(&v, At(p, at), sizeof v);
    return v;
  }
  std::uint32_t Long(Party& p, FarPtr at) {
    std::uint32_t v;
    std::memcpy(&v, At(p, at), sizeof v);
    return v;
  }
  queue::QueueChannel Record(Party& p, FarPtr at) {
    queue::QueueChannel r;
    std::memcpy(&r, At(p, at), sizeof r);
    return r;
  }

 private:
  std::vector<std::unique_ptr<Party>> parties_;
};

inline std::string_view NameIn(const queue::QueueChannel& r) { return std::string_view(r.queueName); }

}  // namespace queue_testing
