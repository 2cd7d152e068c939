/* Runs the example calling driver against a report entry that takes the seven words
 * as the driver does, and reads the blocks back by their byte offsets, as the driver
 * would find them in the caller's segment. */
#include "submit_probe.h"

#include <stdio.h>
#include <string.h>

#include "qordd/qordd.h"

enum { kDs = 0x0457, kBase = 0x0100 };

static struct example_probe probe;
static qordd_report_arguments received;

/* The byte at far address ds:offset of the caller's segment, which holds `probe` at kBase. */
static unsigned char* At(qordd_far_ptr p) {
  if (p.selector != kDs || p.offset < kBase || p.offset - kBase >= (int)sizeof probe) return NULL;
  return (unsigned char*)&probe + (p.offset - kBase);
}

static qordd_far_ptr FarAt(const unsigned char* b) { return qordd_far(b[2] | b[3] << 8, b[0] | b[1] << 8); }
static unsigned Word(const unsigned char* b) { return b[0] | b[1] << 8; }

/* The report entry: the words lie on the stack lowest first; it writes the status. */
static void Entry(uint16_t w1, uint16_t w2, uint16_t w3, uint16_t w4, uint16_t w5, uint16_t w6, uint16_t w7) {
  const uint16_t words[QORDD_REPORT_ARGUMENT_WORDS] = {w1, w2, w3, w4, w5, w6, w7};
  const uint16_t answer[2] = {0, QORDD_STATUS_ACCEPTED};
  unsigned char* status;
  memcpy(&received, words, sizeof received);
  status = At(received.submit_status);
  if (status != NULL) memcpy(status, answer, sizeof answer);
}

static int failures;
static void Expect(int ok, const char* what) {
  if (!ok) {
    printf("failed: %s\n", what);
    ++failures;
  }
}

int main(void) {
  const unsigned char* block;
  const unsigned char* product;
  const unsigned char* message;
  const unsigned char* text;
  uint16_t status;

  probe.status.status = 0xFFFF;
  example_fill_probe(&probe, kDs, kBase);
  status = example_submit(Entry, &probe, kDs, kBase, 0x12345678u);

  Expect(status == QORDD_STATUS_ACCEPTED && probe.status.reserved == 0, "the status words read 0, accepted");
  Expect(received.function == QORDD_FUNCTION_SUBMIT_PROBE, "word 1 is the function code");
  Expect(received.number_low == 0x5678 && received.number_high == 0x1234, "words 2 and 3: the number, low first");

  block = At(received.probe_block);
  Expect(block != NULL, "words 4 and 5 point to the probe block");
  if (block == NULL) return 1;
  Expect(Word(block) == 0 && Word(block + 2) == 0 && Word(block + 8) == 0 && Word(block + 12) == 0,
         "no alert, data or error block");
  text = At(FarAt(block + 16));
  Expect(text != NULL && strcmp((const char*)text, "controller did not answer") == 0, "offset 16: the probe text");

  product = At(FarAt(block + 20));
  Expect(product != NULL && memcmp(product, "PIDISKDRV", 9) == 0 && product[11] == 0, "PI, text 1 at 2");
  Expect(product != NULL && memcmp(product + 12, "0102", 5) == 0 && product[17] == 0 && product[44] == 'A',
         "text 2 at 12, text 3 empty at 17, the character at 44");

  message = At(FarAt(block + 4));
  Expect(message != NULL && memcmp(message, "MG", 2) == 0 && Word(message + 6) == 4711 && message[11] == 1,
         "MG, its number at 6, one insert at 11");
  text = message == NULL ? NULL : At(FarAt(message + 12));
  Expect(text != NULL && strcmp((const char*)text, "3") == 0, "the insert's pointer at 12");
  Expect(message != NULL && Word(message + 48) == 0 && Word(message + 50) == 0, "no optional text at 48");

  if (failures == 0) printf("the example's blocks and words lie as the driver reads them\n");
  return failures == 0 ? 0 : 1;
}
