/* The report entry as a calling driver sees it.
 *
 * The caller finds the entry's far address and the driver's data segment through the
 * kernel's attach service, by the device name below. It pushes the seven argument
 * words, word 7 first and word 1 last, so that in memory they lie as
 * qordd_report_arguments, makes a far call with DS holding the driver's data segment,
 * and removes the 14 bytes itself afterwards: they come back unchanged. BX, DS, SI, DI
 * and BP are kept; no register carries a result. The outcome is the SubmitStatus the
 * caller pointed to. */
#ifndef QORDD_REPORT_ENTRY_H
#define QORDD_REPORT_ENTRY_H

#include <stddef.h>
#include <stdint.h>

#include "qordd/far_ptr.h"
#include "qordd/layout_check.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The device name the attach service knows the driver by: eight characters, no NUL in
 * the device header. */
#define QORDD_DEVICE_NAME "$QORDD$$"
enum { QORDD_DEVICE_NAME_SIZE = 8 };

/* Word 1 of the arguments. Every other value is refused. */
enum qordd_function { QORDD_FUNCTION_SUBMIT_PROBE = 1 };

/* Word 1 of the SubmitStatus. */
enum qordd_status {
  QORDD_STATUS_ACCEPTED = 0,           /* the probe is the record that waits for the reader */
  QORDD_STATUS_SUBMISSION_RUNNING = 1, /* refused: another submission is being formatted */
  QORDD_STATUS_RECORD_WAITING = 2,     /* refused: a record waits, or is delivered but not yet released */
  QORDD_STATUS_BAD_FUNCTION = 5        /* refused: the function code is not QORDD_FUNCTION_SUBMIT_PROBE */
};

#pragma pack(push, 1)

/* Two words in the caller's memory, both written by every call that finds them. */
typedef struct qordd_submit_status {
  uint16_t reserved; /* always set to 0 */
  uint16_t status;   /* enum qordd_status */
} qordd_submit_status;

/* The seven argument words as they lie on the stack at the call, lowest address (the
 * word pushed last) first. */
typedef struct qordd_report_arguments {
  uint16_t function;           /* word 1: enum qordd_function */
  uint16_t number_low;         /* word 2: the probe number's low word */
  uint16_t number_high;        /* word 3: its high word */
  qordd_far_ptr probe_block;   /* words 4 and 5: the qordd_probe_block */
  qordd_far_ptr submit_status; /* words 6 and 7: the qordd_submit_status */
} qordd_report_arguments;

#pragma pack(pop)

enum { QORDD_REPORT_ARGUMENT_WORDS = 7 };

/* The arguments of one submission: function code QORDD_FUNCTION_SUBMIT_PROBE and the
 * probe number split into its words, low word first. */
static inline qordd_report_arguments qordd_submit_arguments(uint32_t number, qordd_far_ptr probe_block,
                                                            qordd_far_ptr submit_status) {
  qordd_report_arguments a;
  a.function = QORDD_FUNCTION_SUBMIT_PROBE;
  a.number_low = number & 0xFFFFu; /* the low word; no cast, so that C++ takes the header without warnings */
  a.number_high = number >> 16;
  a.probe_block = probe_block;
  a.submit_status = submit_status;
  return a;
}

QORDD_LAYOUT_CHECK(submit_status_size, sizeof(qordd_submit_status) == 4);
QORDD_LAYOUT_CHECK(submit_status_reserved, offsetof(qordd_submit_status, reserved) == 0);
QORDD_LAYOUT_CHECK(submit_status_status, offsetof(qordd_submit_status, status) == 2);

QORDD_LAYOUT_CHECK(report_arguments_size, sizeof(qordd_report_arguments) == 2 * QORDD_REPORT_ARGUMENT_WORDS);
QORDD_LAYOUT_CHECK(report_arguments_function, offsetof(qordd_report_arguments, function) == 0);
QORDD_LAYOUT_CHECK(report_arguments_number_low, offsetof(qordd_report_arguments, number_low) == 2);
QORDD_LAYOUT_CHECK(report_arguments_number_high, offsetof(qordd_report_arguments, number_high) == 4);
QORDD_LAYOUT_CHECK(report_arguments_probe_block, offsetof(qordd_report_arguments, probe_block) == 6);
QORDD_LAYOUT_CHECK(report_arguments_submit_status, offsetof(qordd_report_arguments, submit_status) == 10);

#ifdef __cplusplus
}
#endif

#endif /* QORDD_REPORT_ENTRY_H */
