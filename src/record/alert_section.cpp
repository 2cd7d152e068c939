#include "alert/builder.h"
#include "record/block_checks.h"
#include "record/contents_mask.h"
#include "record/record_buffer.h"
#include "record/sections.h"
#include "support/far_memory.h"

namespace record {

namespace {
constexpr std::uint32_t kEmptyAlertKey = 0x0401;
constexpr std::uint32_t kWorkAreaKey = 0x0406;
constexpr std::uint32_t kEyeCatcherSize = 2;
}  // namespace

// The empty alert block is a bare marker; any other accepted block is built into the
// work area, which goes into the record whole. A block too short to hold a header is
// built too: the builder reports it, and the work area shows what it kept.
void AlertSection(support::FarPtr block) {
  if (block.IsNull()) return;
  if (!CheckBlock(block, kEyeCatcherSize, "GAINAP", error_code::kAlertBlock)) return;
  if (IsEmptyAlertBlock(block)) {
    AppendEntry(kEmptyAlertKey, support::kNullFar, 0);
    return;
  }
  alert::AlertWorkArea& w = alert::Work();
  alert::BuildAlert(block, w);
  AppendNear(kWorkAreaKey, &w, sizeof w);
}

}  // namespace record
