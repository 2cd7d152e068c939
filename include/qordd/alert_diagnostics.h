/* The alert builder's diagnostic codes. Each failed check of an alert block is
 * reported with one of them and a 16-bit value, and then discarded: none reaches the
 * record. They are named here for tools that observe the builder. */
#ifndef QORDD_ALERT_DIAGNOSTICS_H
#define QORDD_ALERT_DIAGNOSTICS_H

#ifdef __cplusplus
extern "C" {
#endif

enum qordd_alert_diagnostic {
  QORDD_DIAG_OTHER_LIST_FULL = 0x0700,         /* value: the subvector's offset in the subvector data */
  QORDD_DIAG_SUBVECTOR_OVERRUN = 0x0701,       /* a length byte beyond the data left; value: its offset */
  QORDD_DIAG_TEXT_TOO_LONG = 0x070A,           /* qualifier text above 44; value: its length */
  QORDD_DIAG_TEXT_UNTERMINATED = 0x070B,       /* value: the data address's offset word */
  QORDD_DIAG_DATA_TOO_LONG = 0x070D,           /* qualifier data above 44; value: the length byte */
  QORDD_DIAG_QUALIFIER_TYPE = 0x070E,          /* value: the type */
  QORDD_DIAG_QUALIFIER_UNREADABLE = 0x070F,    /* value: the record address's offset word */
  QORDD_DIAG_FIRST_COUNT = 0x0710,             /* value: the count */
  QORDD_DIAG_SECOND_COUNT = 0x0711,            /* value: the count */
  QORDD_DIAG_QUALIFIER_COUNT = 0x0712,         /* value: the count */
  QORDD_DIAG_QUALIFIERS_UNREADABLE = 0x0713,   /* value: 0 */
  QORDD_DIAG_QUALIFIERS_LEFT_OVER = 0x0714,    /* value: left over x 256 + declared */
  QORDD_DIAG_BLOCK_TOO_SHORT = 0x0716,         /* value: the readable count */
  QORDD_DIAG_EYE_CATCHER = 0x0717,             /* value: the eye-catcher number */
  QORDD_DIAG_PROBABLE_CAUSE_COUNT = 0x0718,    /* value: the count */
  QORDD_DIAG_CAUSE_RECORD_COUNT = 0x0719,      /* value: the count */
  QORDD_DIAG_CAUSE_KIND = 0x071A,              /* value: the kind */
  QORDD_DIAG_CAUSE_RECORD_UNREADABLE = 0x071B, /* value: its index in the array */
  QORDD_DIAG_CAUSE_ARRAY_UNREADABLE = 0x071C,  /* value: the array address's offset word */
  QORDD_DIAG_SUBVECTOR_BEYOND_LIMIT = 0x071D,  /* value: its end position */
  QORDD_DIAG_SUBVECTORS_UNREADABLE = 0x071E    /* value: the address's offset word */
};

#ifdef __cplusplus
}
#endif

#endif /* QORDD_ALERT_DIAGNOSTICS_H */
