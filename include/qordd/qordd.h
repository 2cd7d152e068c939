/* The driver's interface for a calling driver and for the reading process. */
#ifndef QORDD_QORDD_H
#define QORDD_QORDD_H

#include "qordd/alert_block.h"
#include "qordd/alert_diagnostics.h"
#include "qordd/far_ptr.h"
#include "qordd/probe_block.h"
#include "qordd/record.h"
#include "qordd/report_entry.h"

#endif /* QORDD_QORDD_H */
