#include "handoff/handover_state.h"

namespace handoff {

void ResetHandover() {
  HandoverState& h = Handover();
  h.readerWaiting = 0;
  h.recordReady = 0;
  h.submitBusy = 0;
  h.deliveryState = kNoDeliveryYet;
}

}  // namespace handoff
