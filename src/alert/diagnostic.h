#pragma once
// The alert builder's one reporting routine. In the driver it records nothing and
// changes nothing; an observer, empty unless someone sets one, sees each (code,
// value) pair in order: tests and the command-line tool use it. The codes are the
// calling drivers' header's (qordd/alert_diagnostics.h).
#include <cstdint>

namespace alert {

void AlertDiagnostic(std::uint16_t code, std::uint16_t value);

using DiagnosticObserver = void (*)(std::uint16_t code, std::uint16_t value, void* context);
// Sets the observer (null for none) and answers the one it replaces.
DiagnosticObserver SetDiagnosticObserver(DiagnosticObserver observer, void* context);

}  // namespace alert
