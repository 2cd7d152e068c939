/* The keyed record as the reading process receives it, and the READ that delivers it.
 *
 * A record is a run of entries back to back, each a qordd_entry_header and its data,
 * all numbers low byte first, no alignment, no gap. Texts carry their NUL; number texts
 * are lower-case digits without leading zeros and a NUL. A READ delivers one whole
 * record and puts its length in the request's count. */
#ifndef QORDD_RECORD_H
#define QORDD_RECORD_H

#include <stddef.h>
#include <stdint.h>

#include "qordd/layout_check.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  QORDD_RECORD_CAPACITY = 50000, /* bytes; an entry that would end beyond is left out whole */
  QORDD_ENTRY_HEADER_SIZE = 8
};

#pragma pack(push, 1)

typedef struct qordd_entry_header {
  uint32_t length; /* the whole entry: QORDD_ENTRY_HEADER_SIZE + data length */
  uint32_t key;    /* enum qordd_record_key */
} qordd_entry_header;

#pragma pack(pop)

QORDD_LAYOUT_CHECK(entry_header_size, sizeof(qordd_entry_header) == QORDD_ENTRY_HEADER_SIZE);
QORDD_LAYOUT_CHECK(entry_header_length, offsetof(qordd_entry_header, length) == 0);
QORDD_LAYOUT_CHECK(entry_header_key, offsetof(qordd_entry_header, key) == 4);

/* The keys, in record order within each section. */
enum qordd_record_key {
  /* Product identification: 1 to 6 from the long form, 7 from the short form. */
  QORDD_KEY_PRODUCT_TEXT_1 = 0x0001,
  QORDD_KEY_PRODUCT_TEXT_2 = 0x0002,
  QORDD_KEY_PRODUCT_TEXT_3 = 0x0003,
  QORDD_KEY_PRODUCT_TEXT_4 = 0x0004,
  QORDD_KEY_PRODUCT_TEXT_5 = 0x0005,
  QORDD_KEY_PRODUCT_CHARACTER = 0x0006, /* the character and a NUL, or the NUL alone */
  QORDD_KEY_PRODUCT_ID = 0x0007,
  /* The header entries. */
  QORDD_KEY_CONTENTS_MASK = 0x0118, /* number text, radix 16: enum qordd_contents_mask; the first entry */
  QORDD_KEY_PROBE_TEXT = 0x0008,
  QORDD_KEY_PROBE_NUMBER = 0x0009, /* number text, radix 16 */
  QORDD_KEY_DATE = 0x0101,         /* YYYYMMDD and a NUL */
  QORDD_KEY_TIME = 0x0102,         /* HHMMSShh (hundredths) and a NUL */
  QORDD_KEY_PROBE_TEXT_AGAIN = 0x0104,
  /* The message section. */
  QORDD_KEY_MESSAGE_TEXT = 0x0301,
  QORDD_KEY_MESSAGE_NUMBER = 0x0303, /* number text, radix 10 */
  QORDD_KEY_MESSAGE_INSERT = 0x0305, /* one per insert */
  QORDD_KEY_MESSAGE_OPTIONAL_TEXT = 0x0302,
  /* The error section. */
  QORDD_KEY_ERROR_FIRST_NUMBER = 0x0201,  /* number text, radix 16 */
  QORDD_KEY_ERROR_SECOND_NUMBER = 0x0202, /* number text, radix 16 */
  QORDD_KEY_ERROR_TEXT = 0x0205,
  QORDD_KEY_ERROR_DATA = 0x0204, /* the counted bytes, raw */
  /* The alert section: one or the other. */
  QORDD_KEY_EMPTY_ALERT = 0x0401,     /* no data: the empty alert block */
  QORDD_KEY_ALERT_WORK_AREA = 0x0406, /* the 9511-byte alert work area */
  /* The data flag and the data section. */
  QORDD_KEY_DATA_FLAG = 0x0500, /* "1" or "0" */
  QORDD_KEY_DATA_NAME = 0x070A,
  QORDD_KEY_DATA_TYPE = 0x0709, /* the type letter after repair and a NUL */
  QORDD_KEY_ITEM_NAME = 0x070B,
  QORDD_KEY_ITEM_BYTES = 0x0715, /* raw */
  QORDD_KEY_ITEM_TEXT = 0x070D,
  /* Wherever a check of a caller's block failed: number text, radix 16, of
   * code x 65536 + value, the code an enum qordd_error_code. */
  QORDD_KEY_ERROR_ENTRY = 0x0901
};

/* The data flag's texts: a data block was supplied that is readable past its
 * eye-catcher and begins with DS, or one was supplied that is not. */
#define QORDD_DATA_FLAG_MARKED "1"
#define QORDD_DATA_FLAG_UNMARKED "0"
QORDD_LAYOUT_CHECK(data_flag_texts, sizeof(QORDD_DATA_FLAG_MARKED) == sizeof(QORDD_DATA_FLAG_UNMARKED));

/* The codes of the error entries. Where the value is not named it is the eye-catcher
 * number (first letter in the low byte), or 0 when the block's fixed part could not
 * be read. */
enum qordd_error_code {
  QORDD_ERROR_PRODUCT_ID_BLOCK = 0x0103, /* not PI or PX; the section is abandoned */
  QORDD_ERROR_MESSAGE_BLOCK = 0x0301,    /* not MG; the section is abandoned */
  QORDD_ERROR_INSERT_COUNT = 0x0303,     /* value: the count, above 9; the rest of the section is abandoned */
  QORDD_ERROR_ERROR_BLOCK = 0x0401,      /* not ER; the section is abandoned */
  QORDD_ERROR_ERROR_TEXT_BLOCK = 0x0403, /* not SS; only the text is skipped */
  QORDD_ERROR_DATA_BLOCK = 0x0501,       /* not DS; the section is abandoned */
  QORDD_ERROR_UNNAMED_TYPE_A = 0x0503,   /* value 0: type A without a name; the type becomes R */
  QORDD_ERROR_DATA_TYPE = 0x0504,        /* value: the letter, not A, R or C; the type becomes C */
  QORDD_ERROR_ITEM_COUNT = 0x0505,       /* value: the count, above 300; 300 items are formatted */
  QORDD_ERROR_DATA_KIND = 0x0656,        /* value: the kind, above 1; the rest of the item is skipped */
  QORDD_ERROR_NAME_KIND = 0x06A0,        /* value: the kind, above 2; the item is skipped */
  QORDD_ERROR_ALERT_BLOCK = 0x0717       /* not GA, IN or AP; the section is abandoned */
};

/* The bits of the contents mask; the bits of one constant are set or clear together. */
enum qordd_contents_mask {
  QORDD_MASK_DATA = 0x0101, /* a data block that begins with DS */
  QORDD_MASK_ALWAYS = 0x0002,
  QORDD_MASK_ERROR = 0x0004,      /* an error block pointer */
  QORDD_MASK_ALERT = 0x0008,      /* an alert block pointer */
  QORDD_MASK_MESSAGE = 0x0030,    /* a message block pointer */
  QORDD_MASK_EMPTY_ALERT = 0x0200 /* the alert block is the empty alert block */
};

/* The status word a READ request is completed with. */
enum qordd_read_status {
  QORDD_READ_DONE = 0x0100,          /* the record is in the buffer; the count is its length */
  QORDD_READ_SHORT_BUFFER = 0x8113,  /* error: the buffer is shorter than the record, which stays ready */
  QORDD_READ_MAPPING_FAILED = 0x810C /* error: the buffer could not be mapped; the record stays ready */
};

#ifdef __cplusplus
}
#endif

#endif /* QORDD_RECORD_H */
