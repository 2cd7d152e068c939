#pragma once
// A fresh stand-in machine per test with the driver loaded into it, the test's own
// thread bound to it, and (unless asked otherwise) the INIT request sent; a failure to
// boot fails the test.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "common/caller_blocks.h"
#include "host/booted_machine.h"
#include "platform/caller_memory.h"
#include "platform/loader.h"
#include "platform/machine.h"
#include "platform/requests.h"

namespace testing_support {

struct DriverMachine : host::BootedMachine {
  explicit DriverMachine(bool initialize = true);
};

// One record entry as a reader sees it.
struct Entry {
  std::uint32_t key = 0;
  std::vector<std::uint8_t> data;

  std::string Text() const;  // the data up to its NUL
  bool operator==(const Entry&) const = default;
};
void PrintTo(const Entry& e, std::ostream* os);

// Walks record bytes entry by entry; fails the test on a malformed chain.
std::vector<Entry> ParseRecord(const std::uint8_t* bytes, std::size_t length);
// The driver's record as it stands now.
std::vector<Entry> CurrentRecord();
std::vector<std::uint32_t> Keys(const std::vector<Entry>& entries);
// The text of the first entry with a key; "<none>" when there is none.
std::string TextOf(const std::vector<Entry>& entries, std::uint32_t key);
// The probe number a record's probe-number entry gives (its text is hexadecimal); 0
// when it has none.
std::uint32_t ProbeNumberOf(const std::vector<Entry>& entries);
Entry TextEntry(std::uint32_t key, const std::string& text);

// The probe block put into the caller's memory.
platform::FarPtr PutProbeBlock(platform::CallerMemory& memory, const ProbePointers& probe);

struct Submission {
  std::uint16_t word0 = 0xEEEE;  // as the caller left them when not written
  std::uint16_t status = 0xEEEE;
  bool argumentsIntact = false;
};
// A calling driver's call of the report entry, from the running thread, with a status
// of its own read back from memory.
Submission Submit(const platform::IdcAttachment& idc, platform::CallerMemory& memory, std::uint16_t function,
                  std::uint32_t number, platform::FarPtr probeBlock);

}  // namespace testing_support
