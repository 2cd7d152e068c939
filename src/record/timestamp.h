#pragma once
// The date and time entries, from the kernel's global information segment.
namespace record {

// Appends 0x0101 (yyyymmdd) and 0x0102 (hhmmsshh), each 8 digits and a NUL.
void AppendDateAndTime();

}  // namespace record
