#include "common/driver_machine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/report_call.h"
#include "record/record_buffer.h"

namespace testing_support {

DriverMachine::DriverMachine(bool initialize) {
  if (const char* why = Boot(initialize)) ADD_FAILURE() << why;
}

std::string Entry::Text() const {
  std::string s;
  for (std::uint8_t b : data) {
    if (b == 0) break;
    s.push_back(static_cast<char>(b));
  }
  return s;
}

void PrintTo(const Entry& e, std::ostream* os) {
  char key[16];
  std::snprintf(key, sizeof key, "0x%04X", e.key);
  *os << "{" << key << " [" << e.data.size() << "]";
  for (std::uint8_t b : e.data) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02x", b);
    *os << hex;
  }
  *os << " \"" << e.Text() << "\"}";
}

namespace {
std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
}  // namespace

std::vector<Entry> ParseRecord(const std::uint8_t* bytes, std::size_t length) {
  std::vector<Entry> entries;
  std::size_t at = 0;
  while (at < length) {
    if (length - at < 8) {
      ADD_FAILURE() << "record ends inside an entry header at " << at;
      break;
    }
    const std::uint32_t entryLength = Get32(bytes + at);
    if (entryLength < 8 || entryLength > length - at) {
      ADD_FAILURE() << "entry at " << at << " claims " << entryLength << " bytes";
      break;
    }
    Entry e;
    e.key = Get32(bytes + at + 4);
    e.data.assign(bytes + at + 8, bytes + at + entryLength);
    entries.push_back(std::move(e));
    at += entryLength;
  }
  return entries;
}

std::vector<Entry> CurrentRecord() {
  const record::RecordBuffer& r = record::Record();
  return ParseRecord(r.data, r.length);
}

std::vector<std::uint32_t> Keys(const std::vector<Entry>& entries) {
  std::vector<std::uint32_t> keys;
  for (const Entry& e : entries) keys.push_back(e.key);
  return keys;
}

std::string TextOf(const std::vector<Entry>& entries, std::uint32_t key) {
  for (const Entry& e : entries)
    if (e.key == key) return e.Text();
  return "<none>";
}

std::uint32_t ProbeNumberOf(const std::vector<Entry>& entries) {
  return static_cast<std::uint32_t>(std::strtoul(TextOf(entries, 0x0009).c_str(), nullptr, 16));
}

Entry TextEntry(std::uint32_t key, const std::string& text) {
  Entry e;
  e.key = key;
  e.data.assign(text.begin(), text.end());
  e.data.push_back(0);
  return e;
}

platform::FarPtr PutProbeBlock(platform::CallerMemory& memory, const ProbePointers& probe) {
  return memory.Put(ProbeBlock(probe).bytes);
}

Submission Submit(const platform::IdcAttachment& idc, platform::CallerMemory& memory, std::uint16_t function,
                  std::uint32_t number, platform::FarPtr probeBlock) {
  const platform::FarPtr status = memory.Put(Block::Of(qordd_submit_status{0xEEEE, 0xEEEE}).bytes);
  const platform::IdcResult r = host::CallReportEntry(idc, function, number, probeBlock, status);
  qordd_submit_status s;
  std::memcpy(&s, memory.Bytes().data() + status.offset, sizeof s);
  Submission out;
  out.word0 = s.reserved;
  out.status = s.status;
  out.argumentsIntact = r.argumentsIntact;
  return out;
}

}  // namespace testing_support
