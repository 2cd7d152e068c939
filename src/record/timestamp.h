#pragma once
// The date and time entries, from the kernel's global information segment.
namespace record {

// Appends QORDD_KEY_DATE (yyyymmdd) and QORDD_KEY_TIME (hhmmsshh), each 8 digits and a NUL.
void AppendDateAndTime();

}  // namespace record
