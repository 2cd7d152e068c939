/* The example calling driver of examples/submit_probe.c, unchanged, run against the
 * real driver through the kit: its blocks in a segment of the kit's, its report entry
 * the kit's call, its record read back through the reader's READ and checked entry by
 * entry in the document the decoder makes of it. */
#include <stdio.h>
#include <string.h>

#include "qordd/kit.h"
#include "submit_probe.h"

enum { kBase = 0x0100 };

static qordd_kit* kit;
static int failures;

static void Expect(int ok, const char* what) {
  if (!ok) {
    printf("failed: %s\n", what);
    ++failures;
  }
}

/* The report entry as the example calls it: the seven words, in their order. */
static void Entry(uint16_t w1, uint16_t w2, uint16_t w3, uint16_t w4, uint16_t w5, uint16_t w6, uint16_t w7) {
  const uint16_t words[QORDD_REPORT_ARGUMENT_WORDS] = {w1, w2, w3, w4, w5, w6, w7};
  if (qordd_kit_call(kit, QORDD_KIT_TASK_TIME, words) != QORDD_KIT_OK) printf("%s\n", qordd_kit_error_text());
}

/* The first entry `name` at or after `from` in the document, when its value is `value`
 * as JSON writes it; else null. Each entry's members stand in one order, "name" before
 * "value", and no member between them is named "value". */
static const char* EntryValue(const char* from, const char* name, const char* value) {
  char member[96];
  const char* at;
  snprintf(member, sizeof member, "\"name\": \"%s\"", name);
  at = strstr(from, member);
  if (at == NULL) return NULL;
  at = strstr(at, "\"value\": ");
  if (at == NULL || strncmp(at + 9, value, strlen(value)) != 0 || (at[9 + strlen(value)] != '\n')) return NULL;
  return at;
}

int main(void) {
  static const struct {
    const char* name;
    const char* value;
  } entries[] = {
      {"contents_mask", "50"}, /* always, message */
      {"product_text_1", "\"DISKDRV\""},
      {"product_text_2", "\"0102\""},
      {"product_text_3", "\"\""},
      {"product_character", "\"A\""},
      {"probe_text", "\"controller did not answer\""},
      {"probe_number", "305419896"}, /* 0x12345678 */
      {"date", "\"19930101\""},
      {"probe_text_again", "\"controller did not answer\""},
      {"message_text", "\"unit %1 timed out\""},
      {"message_number", "4711"},
      {"message_insert", "\"3\""},
  };
  qordd_far_ptr segment;
  struct example_probe* probe;
  qordd_kit_read read;
  const char* json;
  const char* at;
  uint16_t status;
  size_t i;

  if (qordd_kit_open(NULL, &kit) != QORDD_KIT_OK || qordd_kit_segment(kit, 4096, QORDD_KIT_WRITABLE, &segment) ||
      qordd_kit_host(kit, qordd_far(segment.selector, kBase), sizeof *probe, (void**)&probe)) {
    printf("%s\n", qordd_kit_error_text());
    return 1;
  }
  example_fill_probe(probe, segment.selector, kBase);
  status = example_submit(Entry, probe, segment.selector, kBase, 0x12345678u);
  Expect(status == QORDD_STATUS_ACCEPTED && probe->status.reserved == 0, "the driver wrote 0, accepted");

  Expect(qordd_kit_next_record(kit, 10000, &read) == QORDD_KIT_OK && read.status == QORDD_READ_DONE,
         "the READ delivered the record");
  Expect(qordd_kit_record_json(kit, &json) == QORDD_KIT_OK, "the record decodes");
  if (failures > 0) return 1;
  Expect(strstr(json, "\"sound\": true") != NULL, "the decoder finds the record sound");
  Expect(strstr(json, "\"key_hex\": \"0x0901\"") == NULL, "no error entry: every block was whole");
  at = json;
  for (i = 0; i < sizeof entries / sizeof entries[0]; ++i) {
    const char* next = EntryValue(at, entries[i].name, entries[i].value);
    if (next == NULL) {
      printf("failed: entry %s is not %s, after the entries before it\n", entries[i].name, entries[i].value);
      ++failures;
    } else {
      at = next;
    }
  }
  Expect(qordd_kit_close(kit) == QORDD_KIT_OK, "the kit closes");
  if (failures == 0) printf("the example's probe is the record the driver delivered\n");
  return failures == 0 ? 0 : 1;
}
