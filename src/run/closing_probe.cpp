#include "run/closing_probe.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/report_call.h"
#include "run/placed_probe.h"

namespace cli {

namespace {

// Appends a NUL-terminated text; answers where it begins.
std::uint16_t Append(std::vector<std::uint8_t>& b, const std::string& text) {
  const auto at = static_cast<std::uint16_t>(b.size());
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0);
  return at;
}

}  // namespace

ProbeLayout ClosingProbe() {
  ProbeLayout closing;
  auto& b = closing.segments.emplace_back(sizeof(qordd_probe_block), 0);
  const std::uint16_t text = Append(b, "qordd run: end of run");
  const std::uint16_t product = Append(b, std::string(QORDD_EYE_PRODUCT_ID_SHORT) + "QORDD");
  static_assert(QORDD_PRODUCT_ID_SHORT_TEXT == sizeof QORDD_EYE_PRODUCT_ID_SHORT - 1,
                "the short form's text follows its eye-catcher");
  closing.pointers = {{{0, offsetof(qordd_probe_block, probe_text)}, {0, text}},
                      {{0, offsetof(qordd_probe_block, product_id)}, {0, product}}};
  return closing;
}

void SubmitClosingProbe(platform::Machine& machine, const platform::IdcAttachment& idc) {
  PlacedProbe probe(machine, ClosingProbe(), platform::Claim::Kernel);
  if (!probe.Ok() || !host::SubmitUntilAccepted(machine, idc, probe.Block())) {
    std::fputs("qordd run: no room on the stand-in for the probe that ends the run\n", stderr);
    std::abort();
  }
}

}  // namespace cli
