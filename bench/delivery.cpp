#include "delivery.h"

#include "host/report_call.h"

namespace bench {

Delivery::Delivery(World& w, platform::FarPtr probeBlock)
    : w_(w),
      probeBlock_(probeBlock),
      statusMemory_(w.machine, {.size = 16}),
      status_(statusMemory_.Reserve(4)),
      statusBytes_(statusMemory_.Bytes().data()),
      reader_(w.machine, w.driver) {
  thread_.Start([this] {
    while (!stop_) reader_.Read();
  });
}

Delivery::~Delivery() {
  Settle();
  stop_ = true;
  Next();  // wakes the reader for its last read, and the thread ends when it is done
}

void Delivery::Settle() { w_.machine.WaitUntilBlocked(thread_.Id()); }

std::uint16_t Delivery::Next() {
  Settle();
  host::CallReportEntry(w_.idc, QORDD_FUNCTION_SUBMIT_PROBE, number_++, probeBlock_, status_);
  // The driver wrote the status on this thread, inside the call.
  const std::byte* word = statusBytes_ + status_.offset + 2;
  return static_cast<std::uint16_t>(std::to_integer<unsigned>(word[0]) | std::to_integer<unsigned>(word[1]) << 8);
}

}  // namespace bench
