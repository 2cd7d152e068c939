#include "alert/diagnostic.h"

namespace alert {

namespace {
DiagnosticObserver gObserver = nullptr;
void* gContext = nullptr;
}  // namespace

void AlertDiagnostic(std::uint16_t code, std::uint16_t value) {
  if (gObserver != nullptr) gObserver(code, value, gContext);
}

DiagnosticObserver SetDiagnosticObserver(DiagnosticObserver observer, void* context) {
  const DiagnosticObserver previous = gObserver;
  gObserver = observer;
  gContext = context;
  return previous;
}

}  // namespace alert
