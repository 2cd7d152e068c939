/* The test kit for calling drivers: the real driver on the stand-in for its platform,
 * called from a calling driver's own tests, in C.
 *
 * A kit is one machine: the stand-in with the driver loaded and its INIT done, and a
 * reading process with the device open. The test takes caller memory from it (segments
 * and huge objects, each as a far pointer, and host pointers to fill them through the
 * structures of qordd/qordd.h), calls the report entry with the seven words as a
 * calling driver does, at task time or at interrupt time, and takes the record through
 * the reader's READ, as bytes and as the JSON document `qordd decode --json` prints.
 *
 * Every call answers a qordd_kit_error; qordd_kit_error_text() tells the last one in a
 * line. Nothing is thrown. Calls on one kit are made one at a time (from any thread);
 * the machine's own threads run the calls and the READs.
 *
 * A stop: the stand-in is stricter than the machine. A fault it judges (a store past a
 * segment's limit, a service called where the kernel forbids it) stops the machine as
 * the kernel stops the system: by default the program ends there, with the stop's one
 * line on the standard error stream and SIGABRT, as a failed assertion ends it. With a
 * handler set (qordd_kit_on_stop), the machine's threads stay where they stopped
 * instead, the handler is told the line, and the call answers QORDD_KIT_STOPPED, as
 * does every later call but qordd_kit_stop_line and qordd_kit_close. */
#ifndef QORDD_KIT_H
#define QORDD_KIT_H

#include <stddef.h>
#include <stdint.h>

#include "qordd/qordd.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct qordd_kit qordd_kit;

/* What a call answers. */
typedef enum qordd_kit_error {
  QORDD_KIT_OK = 0,
  QORDD_KIT_NO_KIT = 1,          /* a null kit */
  QORDD_KIT_BAD_ARGUMENT = 2,    /* a null where an answer goes, a value out of its range */
  QORDD_KIT_BAD_FAR_POINTER = 3, /* a far pointer to no segment of this kit's */
  QORDD_KIT_PAST_LIMIT = 4,      /* a range with a byte past its segment's limit */
  QORDD_KIT_NO_MEMORY = 5,       /* the machine has no room left for the segment */
  QORDD_KIT_NO_RECORD = 6,       /* no record: the READ waits in the driver for a probe */
  QORDD_KIT_TIMED_OUT = 7,       /* the READ neither returned nor waited by its deadline */
  QORDD_KIT_STOPPED = 8,         /* the machine has stopped (see qordd_kit_on_stop) */
  QORDD_KIT_BOOT_FAILED = 9      /* the driver could not be loaded, initialised or opened */
} qordd_kit_error;

/* The line of the calling thread's last kit call: what was wrong, or "" after a call
 * that answered QORDD_KIT_OK. Valid until the thread's next kit call. */
const char* qordd_kit_error_text(void);

/* --- The machine --- */

enum qordd_kit_clock {
  QORDD_KIT_CLOCK_FIXED = 0, /* the date and time of `fixed`, for records that are the same at every run */
  QORDD_KIT_CLOCK_HOST = 1   /* the host's local time, live */
};

typedef struct qordd_kit_time {
  uint16_t year; /* 1980 to 2079 */
  uint8_t month, day, hour, minute, second, hundredths;
} qordd_kit_time;

typedef struct qordd_kit_options {
  uint64_t memory_size; /* the machine's memory in bytes: 4 MiB to 4 GiB, whole KiB */
  uint16_t read_count;  /* the count of each READ: 1 to 65535 */
  int clock;            /* enum qordd_kit_clock */
  qordd_kit_time fixed; /* the time of QORDD_KIT_CLOCK_FIXED */
} qordd_kit_options;

/* The defaults: 16 MiB of memory, READs of 50000 bytes (the longest record), the clock
 * fixed at 1993-01-01 00:00:00.00. */
qordd_kit_error qordd_kit_default_options(qordd_kit_options* options);

/* A new machine, booted, with the reader's device open. `options` null: the defaults. */
qordd_kit_error qordd_kit_open(const qordd_kit_options* options, qordd_kit** kit);
/* Ends the machine and frees all it holds; every pointer the kit handed out goes with
 * it. A stopped machine is left where it stopped, its threads waiting, until the
 * program ends. */
qordd_kit_error qordd_kit_close(qordd_kit* kit);

/* --- Caller memory --- */

enum qordd_kit_access {
  QORDD_KIT_WRITABLE = 0, /* a data segment the calling driver may write */
  QORDD_KIT_READ_ONLY = 1 /* a data segment it may only read */
};

/* A segment of `size` bytes (1 to 65536, its limit size - 1), zeroed; `*at` is its
 * offset 0. */
qordd_kit_error qordd_kit_segment(qordd_kit* kit, uint32_t size, int access, qordd_far_ptr* at);
/* A writable huge object of `segments` x 64 KB (1 to 64), zeroed: its selectors lie 8
 * apart, as the kernel hands them out; `*at` is offset 0 of the first. */
qordd_kit_error qordd_kit_huge(qordd_kit* kit, uint16_t segments, qordd_far_ptr* at);
/* A host pointer to the `length` bytes (1 to 65536) at `at`, for the test to fill and
 * read, read-only segments too: a view of the test's, not an access of the calling
 * driver's. Refused when any byte of the range lies past its segment's limit: a range
 * of a huge object lies within one of its segments. Valid until the kit is closed. */
qordd_kit_error qordd_kit_host(qordd_kit* kit, qordd_far_ptr at, uint32_t length, void** host);
/* The calling driver's own code storing `length` bytes (0 to 65536) at `at`, on its
 * thread, as the processor checks a store: past the segment's limit, into a read-only
 * segment or through a selector that names no segment it is a general protection
 * fault, which stops the machine. */
qordd_kit_error qordd_kit_store(qordd_kit* kit, qordd_far_ptr at, const void* bytes, uint32_t length);

/* --- The report entry --- */

enum qordd_kit_when {
  QORDD_KIT_TASK_TIME = 0,     /* from the calling driver's thread */
  QORDD_KIT_INTERRUPT_TIME = 1 /* from an interrupt handler taken on that thread */
};

/* Calls the report entry as a calling driver does, with the seven words as they lie on
 * the stack (word 1, the function code, first: qordd_report_arguments), and returns
 * when the call returns. The driver's answer is in the SubmitStatus the words point
 * to, in caller memory, where the test reads it. */
qordd_kit_error qordd_kit_call(qordd_kit* kit, int when, const uint16_t words[QORDD_REPORT_ARGUMENT_WORDS]);

/* --- The reader --- */

typedef struct qordd_kit_read {
  uint16_t status;       /* the READ's status word: QORDD_READ_DONE, or an error status */
  uint16_t length;       /* the count the driver wrote: the record's length when delivered */
  const uint8_t* record; /* the record, when delivered; else null. Valid until the next READ */
} qordd_kit_read;

/* The reader's next READ: it returns what the driver answered, or QORDD_KIT_NO_RECORD
 * at once when the READ waits in the driver for a probe (it goes on waiting, and the
 * next qordd_kit_read takes what it gets). `deadline_ms` bounds the wait for a READ
 * that does neither (1 to 3600000). */
qordd_kit_error qordd_kit_next_record(qordd_kit* kit, uint32_t deadline_ms, qordd_kit_read* read);
/* The record the last READ delivered, decoded: the document `qordd decode - --json`
 * prints for its bytes. Valid until the next READ. */
qordd_kit_error qordd_kit_record_json(qordd_kit* kit, const char** json);

/* --- What the stand-in saw --- */

typedef struct qordd_kit_service_call {
  uint8_t function;                    /* the device helper function code (DL) */
  uint8_t subfunction;                 /* DH */
  uint8_t failed;                      /* 1: returned with carry set */
  uint8_t supported;                   /* 0: an option the stand-in does not model, refused */
  uint8_t when;                        /* enum qordd_kit_when: called at task time or at interrupt time */
  const char* name;                    /* "ProcRun", "DevDone", ...; "?" for a code it does not serve */
  uint16_t ax_in, bx_in, cx_in, dx_in; /* as the driver called the service */
  uint16_t ax_out;                     /* as the service returned */
} qordd_kit_service_call;

/* The device helper services the driver called since the last qordd_kit_call began:
 * that call's and those of the READs since, the oldest first. At most `capacity` go
 * into `calls` (which may be null when `capacity` is 0); `*count` is how many there
 * were. */
qordd_kit_error qordd_kit_service_log(qordd_kit* kit, qordd_kit_service_call* calls, size_t capacity, size_t* count);

/* Told the one line of a stop, on the thread whose kit call met it, before that call
 * answers QORDD_KIT_STOPPED. It may end the program itself. */
typedef void (*qordd_kit_stop_handler)(qordd_kit* kit, const char* line, void* context);
/* A handler for the machine's stop; null puts the default back (the program ends). */
qordd_kit_error qordd_kit_on_stop(qordd_kit* kit, qordd_kit_stop_handler handler, void* context);
/* The one line of the machine's stop ("qordd stand-in: general protection fault: ..."),
 * or null while it runs. */
qordd_kit_error qordd_kit_stop_line(qordd_kit* kit, const char** line);

#ifdef __cplusplus
}
#endif

#endif /* QORDD_KIT_H */
