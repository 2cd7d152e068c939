#include "run/diagnostics.h"

#include "alert/diagnostic.h"

namespace cli {

DiagnosticTap::DiagnosticTap() { alert::SetDiagnosticObserver(&DiagnosticTap::Observe, this); }

DiagnosticTap::~DiagnosticTap() { alert::SetDiagnosticObserver(nullptr, nullptr); }

void DiagnosticTap::Observe(std::uint16_t code, std::uint16_t value, void* context) {
  auto* tap = static_cast<DiagnosticTap*>(context);
  std::lock_guard<std::mutex> lock(tap->mutex_);
  tap->seen_.push_back({code, value});
}

std::vector<Diagnostic> DiagnosticTap::Seen() {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

}  // namespace cli
