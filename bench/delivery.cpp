#include "delivery.h"

#include "platform/loader.h"
#include "probes.h"

namespace bench {

Delivery::Delivery(World& w, platform::FarPtr probeBlock)
    : w_(w),
      probeBlock_(probeBlock),
      statusMemory_(w.machine, {.size = 16}),
      status_(statusMemory_.Reserve(4)),
      statusBytes_(statusMemory_.Bytes().data()),
      reader_(w.machine, w.driver) {
  thread_ = std::thread([this] {
    platform::Machine::Binding t(w_.machine, reader_.Proc());
    readerId_ = t.Id();
    while (!stop_) reader_.Read();
  });
  while (readerId_ == 0) std::this_thread::yield();
}

Delivery::~Delivery() {
  Settle();
  stop_ = true;
  Next();  // wakes the reader for its last read
  thread_.join();
}

void Delivery::Settle() { w_.machine.WaitUntilBlocked(readerId_); }

std::uint16_t Delivery::Next() {
  Settle();
  const ReportWords args = SubmitWords(number_++, probeBlock_, status_);
  platform::CallIdc(w_.idc, args.words);
  // The driver wrote the status on this thread, inside the call.
  const std::byte* word = statusBytes_ + status_.offset + 2;
  return static_cast<std::uint16_t>(std::to_integer<unsigned>(word[0]) | std::to_integer<unsigned>(word[1]) << 8);
}

}  // namespace bench
