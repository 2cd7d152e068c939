#include <cstddef>

#include "qordd/probe_block.h"
#include "qordd/record.h"
#include "record/block_checks.h"
#include "record/caller_data.h"
#include "record/record_buffer.h"
#include "record/sections.h"

namespace record {

namespace {

struct Slot {
  std::uint32_t key;
  const char* text;
  std::uint16_t width;
};

void LongForm(const qordd_product_id_long& p) {
  const Slot slots[] = {{QORDD_KEY_PRODUCT_TEXT_1, p.text_1, sizeof p.text_1},
                        {QORDD_KEY_PRODUCT_TEXT_2, p.text_2, sizeof p.text_2},
                        {QORDD_KEY_PRODUCT_TEXT_3, p.text_3, sizeof p.text_3},
                        {QORDD_KEY_PRODUCT_TEXT_4, p.text_4, sizeof p.text_4},
                        {QORDD_KEY_PRODUCT_TEXT_5, p.text_5, sizeof p.text_5}};
  for (const Slot& s : slots) AppendSlotText(s.key, s.text, s.width);
  const char character[2] = {p.character, '\0'};
  AppendNear(QORDD_KEY_PRODUCT_CHARACTER, character, character[0] == '\0' ? 1 : 2);
}

}  // namespace

// The long form (PI) gives keys 1 to 6, the short form (PX) key 7. The block is
// required; a null one, or one too short for its form, fails like a wrong eye-catcher.
void ProductIdSection(support::FarPtr block) {
  const auto b = CheckBlock<qordd_product_id_short>(block, QORDD_EYE_PRODUCT_ID_LONG QORDD_EYE_PRODUCT_ID_SHORT,
                                                    QORDD_ERROR_PRODUCT_ID_BLOCK);
  if (!b) return;
  if (EyeCatcherOf(b->fields.eye_catcher) == EyeCatcherOf(QORDD_EYE_PRODUCT_ID_LONG)) {
    const auto longForm = b->probed.Reach().As<qordd_product_id_long>();
    if (!longForm) {
      RecordError(QORDD_ERROR_PRODUCT_ID_BLOCK, 0);
      return;
    }
    LongForm(longForm->Copy());
  } else {
    AppendText(QORDD_KEY_PRODUCT_ID, b->probed.Reach().From(QORDD_PRODUCT_ID_SHORT_TEXT));
  }
}

}  // namespace record
