#pragma once
// Taking over the kernel's service entry point at initialization.
#include "support/far_ptr.h"

namespace kernel {

// Keeps the entry point in the data segment, then writes it into the resident code
// segment's slot through a short-lived writable mapping of the slot's physical
// address: the code segment itself is not writable. From then on every service call
// goes through the resident copy of the call routine.
void InstallDevHlp(support::FarPtr entry);

// The global information segment, for the record's time stamps: selector:0, from
// the word that GetDOSVar's variable 1 points at.
support::FarPtr FetchGlobalInfo();

}  // namespace kernel
