/* The calling driver of submit_probe.c. */
#ifndef EXAMPLE_SUBMIT_PROBE_H
#define EXAMPLE_SUBMIT_PROBE_H

#include <stdint.h>

#include "qordd/qordd.h"

/* The report entry as a C compiler for the 16-bit machine declares it, with its far
 * and caller-pops keywords left out: seven 16-bit words, pushed from the last to the
 * first and removed by the caller. Its address comes from the attach service; the
 * call must be made with DS holding the driver's data segment, which the same service
 * returns, so in the real driver a few lines of assembly load DS around the call. */
typedef void (*example_report_entry)(uint16_t function, uint16_t number_low, uint16_t number_high,
                                     uint16_t probe_offset, uint16_t probe_selector, uint16_t status_offset,
                                     uint16_t status_selector);

struct example_probe {
  qordd_probe_block block;
  qordd_product_id_long product;
  qordd_message_block message;
  qordd_submit_status status;
  char probe_text[32];
  char message_text[32];
  char insert[4];
};

void example_fill_probe(struct example_probe* p, uint16_t ds, uint16_t base);
/* Answers word 1 of the SubmitStatus. */
uint16_t example_submit(example_report_entry entry, struct example_probe* p, uint16_t ds, uint16_t base,
                        uint32_t number);

#endif /* EXAMPLE_SUBMIT_PROBE_H */
