/* The shared kit as a program that has nothing else of the project loads it: by its
 * soname, at run time, every call looked up by name. It submits a probe of a probe
 * text and a short product identification and takes the record. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "qordd/kit.h"

typedef qordd_kit_error (*qordd_kit_open_fn)(const qordd_kit_options*, qordd_kit**);
typedef qordd_kit_error (*qordd_kit_segment_fn)(qordd_kit*, uint32_t, int, qordd_far_ptr*);
typedef qordd_kit_error (*qordd_kit_host_fn)(qordd_kit*, qordd_far_ptr, uint32_t, void**);
typedef qordd_kit_error (*qordd_kit_call_fn)(qordd_kit*, int, const uint16_t*);
typedef qordd_kit_error (*qordd_kit_next_record_fn)(qordd_kit*, uint32_t, qordd_kit_read*);
typedef qordd_kit_error (*qordd_kit_record_json_fn)(qordd_kit*, const char**);
typedef qordd_kit_error (*qordd_kit_close_fn)(qordd_kit*);

static void* library;
static int missing;

/* Looks a call up by name into `slot`, a function pointer's (copied, as C converts no
 * object pointer to a function pointer). */
static void Find(void* slot, size_t size, const char* name) {
  void* f = dlsym(library, name);
  if (f == NULL || size != sizeof f) {
    printf("failed: no %s in the library\n", name);
    ++missing;
    return;
  }
  memcpy(slot, &f, size);
}
#define FIND(name) Find(&name, sizeof name, "qordd_kit_" #name)

struct probe {
  qordd_probe_block block;
  qordd_submit_status status;
  char text[16];
  char product[16];
};

int main(void) {
  qordd_kit* kit;
  qordd_far_ptr segment;
  struct probe* p;
  qordd_report_arguments a;
  uint16_t words[QORDD_REPORT_ARGUMENT_WORDS];
  qordd_kit_read read;
  const char* json;
  int ok;
  qordd_kit_open_fn open;
  qordd_kit_segment_fn segment_of;
  qordd_kit_host_fn host;
  qordd_kit_call_fn call;
  qordd_kit_next_record_fn next_record;
  qordd_kit_record_json_fn record_json;
  qordd_kit_close_fn close;

  library = dlopen("libqordd-kit.so.0", RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    printf("failed: %s\n", dlerror());
    return 1;
  }
  FIND(open);
  Find(&segment_of, sizeof segment_of, "qordd_kit_segment");
  FIND(host);
  FIND(call);
  FIND(next_record);
  FIND(record_json);
  FIND(close);
  if (missing) return 1;
  if (open(NULL, &kit) || segment_of(kit, 256, QORDD_KIT_WRITABLE, &segment) ||
      host(kit, segment, sizeof *p, (void**)&p)) {
    printf("failed: the kit gave no machine or memory\n");
    return 1;
  }
  strcpy(p->text, "loaded alone");
  strcpy(p->product, QORDD_EYE_PRODUCT_ID_SHORT "LOADED");
  p->block.probe_text = qordd_far(segment.selector, offsetof(struct probe, text));
  p->block.product_id = qordd_far(segment.selector, offsetof(struct probe, product));
  a = qordd_submit_arguments(7, segment, qordd_far(segment.selector, offsetof(struct probe, status)));
  memcpy(words, &a, sizeof words);
  ok = call(kit, QORDD_KIT_TASK_TIME, words) == QORDD_KIT_OK && p->status.status == QORDD_STATUS_ACCEPTED &&
       next_record(kit, 10000, &read) == QORDD_KIT_OK && read.status == QORDD_READ_DONE &&
       record_json(kit, &json) == QORDD_KIT_OK && strstr(json, "\"value\": \"loaded alone\"") != NULL;
  if (close(kit) != QORDD_KIT_OK) ok = 0;
  printf(ok ? "the shared kit, loaded alone, took the probe and gave its record\n"
            : "failed: the probe was not taken, or its record not given\n");
  return ok ? 0 : 1;
}
