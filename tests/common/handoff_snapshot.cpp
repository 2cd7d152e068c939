#include "common/handoff_snapshot.h"

#include <cstring>

#include "handoff/handover_state.h"
#include "kernel/services.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "record/record_buffer.h"

namespace testing_support {

namespace {

// The test's own look inside the kernel is no code of the machine's: no interrupt may
// come inside it, and no choice of a scheduler's be made there.
class Looking {
 public:
  Looking() : cpu_(platform::ThisCpu()), flag_(cpu_.interruptFlag) { cpu_.interruptFlag = false; }
  ~Looking() { cpu_.interruptFlag = flag_; }
  Looking(const Looking&) = delete;
  Looking& operator=(const Looking&) = delete;

 private:
  platform::Cpu& cpu_;
  bool flag_;
  platform::Machine::KernelSection inKernel_;
};

}  // namespace

HandoffSnapshot TakeHandoffSnapshot() {
  Looking looking;
  const handoff::HandoverState& h = handoff::Handover();
  HandoffSnapshot s;
  s.words = {h.submitBusy, h.recordReady, h.readerWaiting, h.deliveryState, h.readerEvent};
  const record::RecordBuffer& r = record::Record();
  s.record.assign(r.data, r.data + static_cast<std::uint16_t>(r.length));
  std::memcpy(s.saveArea.data(), &handoff::EntrySaveArea(), s.saveArea.size());
  return s;
}

bool RecordReady() {
  Looking looking;
  return handoff::Handover().recordReady == 1;
}

void WakeReader() {
  platform::Machine::KernelSection inKernel;
  kernel::ProcRun(handoff::Handover().readerEvent);
}

}  // namespace testing_support
