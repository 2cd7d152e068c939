/* A far pointer as it lies in a block: a 16-bit offset, then a 16-bit selector, each
 * low byte first; null when both words are 0. It is a plain value: only the driver's
 * far-memory routines turn one into bytes. */
#ifndef QORDD_FAR_PTR_H
#define QORDD_FAR_PTR_H

#include <stddef.h>
#include <stdint.h>

#include "qordd/layout_check.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Packed, so that a far pointer may stand at any offset of a block, odd ones included. */
#pragma pack(push, 1)
typedef struct qordd_far_ptr {
  uint16_t offset;
  uint16_t selector;
} qordd_far_ptr;
#pragma pack(pop)

QORDD_LAYOUT_CHECK(far_ptr_size, sizeof(qordd_far_ptr) == 4);
QORDD_LAYOUT_CHECK(far_ptr_offset, offsetof(qordd_far_ptr, offset) == 0);
QORDD_LAYOUT_CHECK(far_ptr_selector, offsetof(qordd_far_ptr, selector) == 2);

/* The far pointer selector:offset. */
static inline qordd_far_ptr qordd_far(uint16_t selector, uint16_t offset) {
  qordd_far_ptr p;
  p.offset = offset;
  p.selector = selector;
  return p;
}

static inline int qordd_far_is_null(qordd_far_ptr p) { return p.offset == 0 && p.selector == 0; }

#ifdef __cplusplus
}
#endif

#endif /* QORDD_FAR_PTR_H */
