/* The blocks a calling driver hands in with a probe: the ProbeBlock of six far
 * pointers and the section blocks they point to. Every section block begins with a
 * two-letter eye-catcher; the driver reads it as one 16-bit number, first letter in the
 * low byte. Numbers are low byte first. The driver reads the blocks in place during the
 * call and never writes them. */
#ifndef QORDD_PROBE_BLOCK_H
#define QORDD_PROBE_BLOCK_H

#include <stddef.h>
#include <stdint.h>

#include "qordd/far_ptr.h"
#include "qordd/layout_check.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The eye-catchers, as the two letters at the start of each block. */
#define QORDD_EYE_PRODUCT_ID_LONG "PI"
#define QORDD_EYE_PRODUCT_ID_SHORT "PX"
#define QORDD_EYE_MESSAGE "MG"
#define QORDD_EYE_ERROR "ER"
#define QORDD_EYE_ERROR_TEXT "SS"
#define QORDD_EYE_DATA "DS"
#define QORDD_EYE_ALERT "GA"    /* a generic alert, which may bring cause records */
#define QORDD_EYE_ALERT_IN "IN" /* no cause records; marks the work area's block flag */
#define QORDD_EYE_ALERT_AP "AP" /* no cause records */
enum { QORDD_EYE_CATCHER_SIZE = 2 };

/* Limits of what the driver takes from a block. */
enum {
  QORDD_MAX_INSERTS = 9,     /* message inserts */
  QORDD_MAX_DATA_ITEMS = 300 /* data items formatted; more are left unread */
};

/* The data block's type letters. Any other letter is recorded as an error and taken
 * as C; a block without a name is taken as R. */
enum qordd_data_type { QORDD_DATA_TYPE_A = 'A', QORDD_DATA_TYPE_R = 'R', QORDD_DATA_TYPE_C = 'C' };

/* A data item's name kind: 0 to 2, and only 1 brings a name. */
enum qordd_name_kind { QORDD_NAME_KIND_NONE = 0, QORDD_NAME_KIND_NAMED = 1, QORDD_NAME_KIND_LAST = 2 };

/* A data item's data kind. */
enum qordd_data_kind { QORDD_DATA_KIND_BYTES = 0, QORDD_DATA_KIND_TEXT = 1 };

#pragma pack(push, 1)

/* What every section block begins with. */
typedef struct qordd_block_head {
  char eye_catcher[2];
} qordd_block_head;

/* The parameter block of the report entry. The probe text and the product
 * identification block are required; a null section pointer leaves the section out. */
typedef struct qordd_probe_block {
  qordd_far_ptr alert;      /* qordd_alert_header (GA, IN or AP), or null */
  qordd_far_ptr message;    /* qordd_message_block, or null */
  qordd_far_ptr data;       /* qordd_data_block, or null */
  qordd_far_ptr error;      /* qordd_error_block, or null */
  qordd_far_ptr probe_text; /* NUL-terminated text */
  qordd_far_ptr product_id; /* qordd_product_id_long or qordd_product_id_short */
} qordd_probe_block;

/* Product identification, long form (PI): five texts, each NUL-terminated within its
 * slot, and one character (0 for none). */
typedef struct qordd_product_id_long {
  char eye_catcher[2];
  char text_1[10];
  char text_2[5];
  char text_3[9];
  char text_4[9];
  char text_5[9];
  char character;
} qordd_product_id_long;

/* Product identification, short form (PX): the eye-catcher, then one NUL-terminated
 * text of any length. */
typedef struct qordd_product_id_short {
  char eye_catcher[2];
} qordd_product_id_short;
enum { QORDD_PRODUCT_ID_SHORT_TEXT = 2 }; /* where the text begins */

/* The message block (MG). */
typedef struct qordd_message_block {
  char eye_catcher[2];
  qordd_far_ptr text; /* NUL-terminated, required */
  uint16_t number;
  uint8_t unused[3];                        /* not read */
  uint8_t insert_count;                     /* 0 to QORDD_MAX_INSERTS */
  qordd_far_ptr inserts[QORDD_MAX_INSERTS]; /* the first insert_count are read; null is the empty text */
  qordd_far_ptr optional_text;              /* NUL-terminated, or null */
} qordd_message_block;

/* The error block (ER). */
typedef struct qordd_error_block {
  char eye_catcher[2];
  uint32_t first_number;
  uint32_t second_number;
  qordd_far_ptr text_block;   /* qordd_error_text_block, or null */
  qordd_far_ptr counted_data; /* qordd_counted_data, required */
} qordd_error_block;

/* The error block's text sub-block (SS): the eye-catcher, then a NUL-terminated text. */
typedef struct qordd_error_text_block {
  char eye_catcher[2];
} qordd_error_text_block;
enum { QORDD_ERROR_TEXT_BLOCK_TEXT = 2 }; /* where the text begins */

/* A counted run of bytes: the count, then that many bytes. */
typedef struct qordd_counted_data {
  uint16_t count;
} qordd_counted_data;
enum { QORDD_COUNTED_DATA_BYTES = 2 }; /* where the bytes begin */

/* The data block (DS): its fixed part, directly followed by item_count data items. */
typedef struct qordd_data_block {
  char eye_catcher[2];
  char type;           /* enum qordd_data_type */
  qordd_far_ptr name;  /* NUL-terminated, or null */
  uint16_t item_count; /* at most QORDD_MAX_DATA_ITEMS are formatted */
} qordd_data_block;
enum { QORDD_DATA_BLOCK_ITEMS = 9 }; /* where the first item begins */

/* One data item. */
typedef struct qordd_data_item {
  uint8_t name_kind;  /* enum qordd_name_kind */
  qordd_far_ptr name; /* NUL-terminated; read only when name_kind is QORDD_NAME_KIND_NAMED */
  uint8_t data_kind;  /* enum qordd_data_kind */
  qordd_far_ptr data; /* the bytes, or a NUL-terminated text */
  uint32_t length;    /* bytes of data; read only for QORDD_DATA_KIND_BYTES */
} qordd_data_item;

#pragma pack(pop)

QORDD_LAYOUT_CHECK(block_head_size, sizeof(qordd_block_head) == QORDD_EYE_CATCHER_SIZE);

QORDD_LAYOUT_CHECK(probe_block_size, sizeof(qordd_probe_block) == 24);
QORDD_LAYOUT_CHECK(probe_block_alert, offsetof(qordd_probe_block, alert) == 0);
QORDD_LAYOUT_CHECK(probe_block_message, offsetof(qordd_probe_block, message) == 4);
QORDD_LAYOUT_CHECK(probe_block_data, offsetof(qordd_probe_block, data) == 8);
QORDD_LAYOUT_CHECK(probe_block_error, offsetof(qordd_probe_block, error) == 12);
QORDD_LAYOUT_CHECK(probe_block_probe_text, offsetof(qordd_probe_block, probe_text) == 16);
QORDD_LAYOUT_CHECK(probe_block_product_id, offsetof(qordd_probe_block, product_id) == 20);

QORDD_LAYOUT_CHECK(product_id_long_size, sizeof(qordd_product_id_long) == 45);
QORDD_LAYOUT_CHECK(product_id_long_text_1, offsetof(qordd_product_id_long, text_1) == 2);
QORDD_LAYOUT_CHECK(product_id_long_text_2, offsetof(qordd_product_id_long, text_2) == 12);
QORDD_LAYOUT_CHECK(product_id_long_text_3, offsetof(qordd_product_id_long, text_3) == 17);
QORDD_LAYOUT_CHECK(product_id_long_text_4, offsetof(qordd_product_id_long, text_4) == 26);
QORDD_LAYOUT_CHECK(product_id_long_text_5, offsetof(qordd_product_id_long, text_5) == 35);
QORDD_LAYOUT_CHECK(product_id_long_character, offsetof(qordd_product_id_long, character) == 44);
QORDD_LAYOUT_CHECK(product_id_short_text, sizeof(qordd_product_id_short) == QORDD_PRODUCT_ID_SHORT_TEXT);

QORDD_LAYOUT_CHECK(message_block_size, sizeof(qordd_message_block) == 52);
QORDD_LAYOUT_CHECK(message_block_text, offsetof(qordd_message_block, text) == 2);
QORDD_LAYOUT_CHECK(message_block_number, offsetof(qordd_message_block, number) == 6);
QORDD_LAYOUT_CHECK(message_block_unused, offsetof(qordd_message_block, unused) == 8);
QORDD_LAYOUT_CHECK(message_block_insert_count, offsetof(qordd_message_block, insert_count) == 11);
QORDD_LAYOUT_CHECK(message_block_inserts, offsetof(qordd_message_block, inserts) == 12);
QORDD_LAYOUT_CHECK(message_block_optional_text, offsetof(qordd_message_block, optional_text) == 48);

QORDD_LAYOUT_CHECK(error_block_size, sizeof(qordd_error_block) == 18);
QORDD_LAYOUT_CHECK(error_block_first_number, offsetof(qordd_error_block, first_number) == 2);
QORDD_LAYOUT_CHECK(error_block_second_number, offsetof(qordd_error_block, second_number) == 6);
QORDD_LAYOUT_CHECK(error_block_text_block, offsetof(qordd_error_block, text_block) == 10);
QORDD_LAYOUT_CHECK(error_block_counted_data, offsetof(qordd_error_block, counted_data) == 14);
QORDD_LAYOUT_CHECK(error_text_block_text, sizeof(qordd_error_text_block) == QORDD_ERROR_TEXT_BLOCK_TEXT);
QORDD_LAYOUT_CHECK(counted_data_bytes, sizeof(qordd_counted_data) == QORDD_COUNTED_DATA_BYTES);

QORDD_LAYOUT_CHECK(data_block_size, sizeof(qordd_data_block) == QORDD_DATA_BLOCK_ITEMS);
QORDD_LAYOUT_CHECK(data_block_type, offsetof(qordd_data_block, type) == 2);
QORDD_LAYOUT_CHECK(data_block_name, offsetof(qordd_data_block, name) == 3);
QORDD_LAYOUT_CHECK(data_block_item_count, offsetof(qordd_data_block, item_count) == 7);
QORDD_LAYOUT_CHECK(data_item_size, sizeof(qordd_data_item) == 14);
QORDD_LAYOUT_CHECK(data_item_name_kind, offsetof(qordd_data_item, name_kind) == 0);
QORDD_LAYOUT_CHECK(data_item_name, offsetof(qordd_data_item, name) == 1);
QORDD_LAYOUT_CHECK(data_item_data_kind, offsetof(qordd_data_item, data_kind) == 5);
QORDD_LAYOUT_CHECK(data_item_data, offsetof(qordd_data_item, data) == 6);
QORDD_LAYOUT_CHECK(data_item_length, offsetof(qordd_data_item, length) == 10);

#ifdef __cplusplus
}
#endif

#endif /* QORDD_PROBE_BLOCK_H */
