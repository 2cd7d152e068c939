#pragma once
// The alert builder's diagnostics, seen through its observer while a tap lives:
// each (code, value) pair in the order reported.
#include <cstdint>
#include <mutex>
#include <vector>

namespace cli {

struct Diagnostic {
  std::uint16_t code = 0;
  std::uint16_t value = 0;
};

class DiagnosticTap {
 public:
  DiagnosticTap();
  ~DiagnosticTap();
  DiagnosticTap(const DiagnosticTap&) = delete;
  DiagnosticTap& operator=(const DiagnosticTap&) = delete;

  std::vector<Diagnostic> Seen();

 private:
  static void Observe(std::uint16_t code, std::uint16_t value, void* context);

  std::mutex mutex_;
  std::vector<Diagnostic> seen_;
};

}  // namespace cli
