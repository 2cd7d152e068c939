/* The alert block a calling driver hands in (ProbeBlock offset 0): a 25-byte header
 * with eye-catcher GA, IN or AP, the cause records a GA block points to, their
 * qualifier records, and the subvector data. Numbers are low byte first unless a field
 * says otherwise. A GA header followed by 23 zero bytes is the empty alert block: it
 * marks the alert as present and brings nothing. */
#ifndef QORDD_ALERT_BLOCK_H
#define QORDD_ALERT_BLOCK_H

#include <stddef.h>
#include <stdint.h>

#include "qordd/far_ptr.h"
#include "qordd/layout_check.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Limits of what the builder takes from the caller. */
enum {
  QORDD_MAX_PROBABLE_CAUSES = 5,   /* probable cause code points */
  QORDD_MAX_CAUSE_RECORDS = 3,     /* cause records of a GA block */
  QORDD_MAX_CODE_POINTS = 5,       /* code points in each list of a cause record */
  QORDD_MAX_QUALIFIERS = 30,       /* qualifier records of a cause record */
  QORDD_MAX_QUALIFIER_DATA = 44,   /* bytes of one qualifier's data taken */
  QORDD_QUALIFIER_DATA_REACH = 45, /* bytes that must be readable at a qualifier's data, whatever its length */
  QORDD_MAX_SUBVECTOR_DATA = 500   /* bytes of whole subvectors kept */
};

/* A cause record's kind. Any value above 2 is taken as failure causes. */
enum qordd_cause_kind { QORDD_CAUSE_FAILURE = 0, QORDD_CAUSE_USER = 1, QORDD_CAUSE_INSTALL = 2 };

/* A qualifier record's type. */
enum qordd_qualifier_type {
  QORDD_QUALIFIER_BYTES = 0, /* the data is a length byte and that many bytes */
  QORDD_QUALIFIER_TEXT = 1   /* the data is a NUL-terminated text, converted to EBCDIC */
};

/* Subvector keys of the alert's own fields and of the cause kinds. A subvector is its
 * head (qordd_subvector_head), then its body. */
enum qordd_subvector_key {
  QORDD_SUBVECTOR_GENERIC_ALERT = 0x92,   /* qordd_generic_alert_data */
  QORDD_SUBVECTOR_PROBABLE_CAUSES = 0x93, /* probable cause code points after the head, high byte first */
  QORDD_SUBVECTOR_USER_CAUSES = 0x94,
  QORDD_SUBVECTOR_INSTALL_CAUSES = 0x95,
  QORDD_SUBVECTOR_FAILURE_CAUSES = 0x96
};

#pragma pack(push, 1)

/* The alert block's header. */
typedef struct qordd_alert_header {
  char eye_catcher[2]; /* QORDD_EYE_ALERT, QORDD_EYE_ALERT_IN or QORDD_EYE_ALERT_AP */
  uint8_t alert_type;
  uint16_t description;         /* alert description code */
  uint8_t probable_cause_count; /* at most QORDD_MAX_PROBABLE_CAUSES */
  uint16_t probable_causes[QORDD_MAX_PROBABLE_CAUSES];
  uint8_t cause_record_count;  /* at most QORDD_MAX_CAUSE_RECORDS; read only in a GA block */
  qordd_far_ptr cause_records; /* an array of cause_record_count far pointers to qordd_cause_record */
  qordd_far_ptr subvectors;    /* the subvector data */
} qordd_alert_header;

/* A cause record. Its code points are high byte first. */
typedef struct qordd_cause_record {
  uint8_t kind;                              /* enum qordd_cause_kind */
  uint8_t first_count;                       /* at most QORDD_MAX_CODE_POINTS */
  uint8_t first[2 * QORDD_MAX_CODE_POINTS];  /* code points, high byte first */
  uint8_t second_count;                      /* at most QORDD_MAX_CODE_POINTS */
  uint8_t second[2 * QORDD_MAX_CODE_POINTS]; /* code points, high byte first */
  uint8_t qualifier_count;                   /* at most QORDD_MAX_QUALIFIERS */
  qordd_far_ptr qualifiers;                  /* qualifier_count qordd_qualifier_records, back to back */
} qordd_cause_record;

/* A qualifier record. */
typedef struct qordd_qualifier_record {
  uint8_t id;
  uint8_t type;       /* enum qordd_qualifier_type */
  qordd_far_ptr data; /* QORDD_QUALIFIER_DATA_REACH bytes must be readable here */
} qordd_qualifier_record;

/* What every subvector begins with. */
typedef struct qordd_subvector_head {
  uint8_t length; /* the whole subvector's bytes, these two included; 0 ends the subvector data */
  uint8_t key;    /* enum qordd_subvector_key, or any other key */
} qordd_subvector_head;

/* The generic alert data subvector (QORDD_SUBVECTOR_GENERIC_ALERT). The builder takes
 * its alert type and description code in place of the header's, from these offsets
 * whatever the subvector's length; the alert ID number is optional. */
typedef struct qordd_generic_alert_data {
  qordd_subvector_head head;
  uint8_t flags[2]; /* high byte first */
  uint8_t alert_type;
  uint8_t description[2]; /* the alert description code, high byte first */
  uint8_t alert_id[4];    /* the alert ID number, high byte first */
} qordd_generic_alert_data;

#pragma pack(pop)

QORDD_LAYOUT_CHECK(alert_header_size, sizeof(qordd_alert_header) == 25);
QORDD_LAYOUT_CHECK(alert_header_alert_type, offsetof(qordd_alert_header, alert_type) == 2);
QORDD_LAYOUT_CHECK(alert_header_description, offsetof(qordd_alert_header, description) == 3);
QORDD_LAYOUT_CHECK(alert_header_probable_cause_count, offsetof(qordd_alert_header, probable_cause_count) == 5);
QORDD_LAYOUT_CHECK(alert_header_probable_causes, offsetof(qordd_alert_header, probable_causes) == 6);
QORDD_LAYOUT_CHECK(alert_header_cause_record_count, offsetof(qordd_alert_header, cause_record_count) == 16);
QORDD_LAYOUT_CHECK(alert_header_cause_records, offsetof(qordd_alert_header, cause_records) == 17);
QORDD_LAYOUT_CHECK(alert_header_subvectors, offsetof(qordd_alert_header, subvectors) == 21);

QORDD_LAYOUT_CHECK(cause_record_size, sizeof(qordd_cause_record) == 28);
QORDD_LAYOUT_CHECK(cause_record_kind, offsetof(qordd_cause_record, kind) == 0);
QORDD_LAYOUT_CHECK(cause_record_first_count, offsetof(qordd_cause_record, first_count) == 1);
QORDD_LAYOUT_CHECK(cause_record_first, offsetof(qordd_cause_record, first) == 2);
QORDD_LAYOUT_CHECK(cause_record_second_count, offsetof(qordd_cause_record, second_count) == 12);
QORDD_LAYOUT_CHECK(cause_record_second, offsetof(qordd_cause_record, second) == 13);
QORDD_LAYOUT_CHECK(cause_record_qualifier_count, offsetof(qordd_cause_record, qualifier_count) == 23);
QORDD_LAYOUT_CHECK(cause_record_qualifiers, offsetof(qordd_cause_record, qualifiers) == 24);

QORDD_LAYOUT_CHECK(qualifier_record_size, sizeof(qordd_qualifier_record) == 6);
QORDD_LAYOUT_CHECK(qualifier_record_id, offsetof(qordd_qualifier_record, id) == 0);
QORDD_LAYOUT_CHECK(qualifier_record_type, offsetof(qordd_qualifier_record, type) == 1);
QORDD_LAYOUT_CHECK(qualifier_record_data, offsetof(qordd_qualifier_record, data) == 2);

QORDD_LAYOUT_CHECK(subvector_head_size, sizeof(qordd_subvector_head) == 2);
QORDD_LAYOUT_CHECK(subvector_head_key, offsetof(qordd_subvector_head, key) == 1);

QORDD_LAYOUT_CHECK(generic_alert_data_size, sizeof(qordd_generic_alert_data) == 11);
QORDD_LAYOUT_CHECK(generic_alert_data_flags, offsetof(qordd_generic_alert_data, flags) == 2);
QORDD_LAYOUT_CHECK(generic_alert_data_alert_type, offsetof(qordd_generic_alert_data, alert_type) == 4);
QORDD_LAYOUT_CHECK(generic_alert_data_description, offsetof(qordd_generic_alert_data, description) == 5);
QORDD_LAYOUT_CHECK(generic_alert_data_alert_id, offsetof(qordd_generic_alert_data, alert_id) == 7);

#ifdef __cplusplus
}
#endif

#endif /* QORDD_ALERT_BLOCK_H */
