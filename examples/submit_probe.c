/* A calling driver reports a problem: it fills a ProbeBlock and its section blocks in
 * its own data segment, calls the report entry with the seven argument words, and
 * reads the answer from its SubmitStatus.
 *
 * The blocks lie in one structure of the caller's data segment (selector ds) at offset
 * base, so each far pointer is ds and the offset of its member. */
#include "submit_probe.h"

#include <stddef.h>
#include <string.h>

#include "qordd/qordd.h"

#define AT(member) qordd_far(ds, (uint16_t)(base + offsetof(struct example_probe, member)))

void example_fill_probe(struct example_probe* p, uint16_t ds, uint16_t base) {
  memset(p, 0, sizeof *p);

  memcpy(p->product.eye_catcher, QORDD_EYE_PRODUCT_ID_LONG, QORDD_EYE_CATCHER_SIZE);
  strcpy(p->product.text_1, "DISKDRV"); /* each text ends with its NUL inside its slot */
  strcpy(p->product.text_2, "0102");
  p->product.character = 'A';

  strcpy(p->probe_text, "controller did not answer");

  memcpy(p->message.eye_catcher, QORDD_EYE_MESSAGE, QORDD_EYE_CATCHER_SIZE);
  strcpy(p->message_text, "unit %1 timed out");
  p->message.text = AT(message_text);
  p->message.number = 4711;
  p->message.insert_count = 1;
  strcpy(p->insert, "3");
  p->message.inserts[0] = AT(insert);

  /* Sections not brought stay null: no alert, no error, no data. */
  p->block.probe_text = AT(probe_text);
  p->block.product_id = AT(product);
  p->block.message = AT(message);
}

uint16_t example_submit(example_report_entry entry, struct example_probe* p, uint16_t ds, uint16_t base,
                        uint32_t number) {
  const qordd_report_arguments a = qordd_submit_arguments(number, AT(block), AT(status));
  /* The compiler pushes the last argument first, so word 1 lies lowest on the stack. */
  entry(a.function, a.number_low, a.number_high, a.probe_block.offset, a.probe_block.selector, a.submit_status.offset,
        a.submit_status.selector);
  return p->status.status; /* enum qordd_status */
}
