#pragma once
// Decoding of a record as the reader receives it: every entry with its offset,
// length, key and name, its data decoded by the key's encoding, and the alert work
// area field by field. A record that is cut short or malformed is decoded as far as
// it is sound; what is wrong is told at the item where it shows, and nothing is read
// beyond the bytes there are.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "decode/record_tables.h"

namespace cli {

struct Item {
  std::string name;        // stable, for JSON
  std::string label;       // for people
  std::size_t offset = 0;  // from the start of the record
  std::size_t length = 0;
  std::optional<std::size_t> within;  // offset inside the work area, for its fields
  std::string shown;                  // the value as people read it; empty for a group
  nlohmann::json value;               // the value for machines; null for a group
  std::string note;                   // what it means, shown in brackets
  std::vector<std::string> anomalies;
  std::vector<Item> children;
  std::vector<std::uint8_t> dump;  // bytes shown as hex under the item
  bool ebcdic = false;             // the dump's characters are EBCDIC

  bool Sound() const;  // no anomaly here or below
};

struct Entry {
  std::size_t offset = 0;
  std::uint32_t length = 0;  // as the entry's length field claims
  std::uint32_t key = 0;
  std::vector<std::uint8_t> data;  // the data bytes present
  const KeyInfo* info = nullptr;
  Item item;  // offset and length of the entry; children are the data's fields
};

struct Record {
  std::size_t length = 0;
  std::vector<Entry> entries;
  std::vector<std::string> anomalies;
  std::optional<std::string> timestamp;     // as Timestamp finds it, kept when entries are filtered out
  std::optional<std::size_t> entriesWhole;  // how many entries it had, once filters took some out

  bool Sound() const;
};

Record DecodeRecord(std::span<const std::uint8_t> bytes);

// When the record says it was made, as ISO 8601 local time "YYYY-MM-DDTHH:MM:SS.hh",
// from its first date entry and first time entry; nothing when either is missing,
// not as the driver writes it, or not a day and time of day.
std::optional<std::string> Timestamp(const Record& record);
// The code of an error entry, as its decoded fields give it; nothing for another entry
// or one whose number text did not read.
std::optional<std::uint16_t> ErrorEntryCode(const Entry& e);

// The work area's fields, for bytes that begin at record offset `base`; fewer than
// 9511 bytes are decoded as far as they go.
std::vector<Item> DecodeWorkArea(std::span<const std::uint8_t> area, std::size_t base,
                                 std::vector<std::string>& anomalies);
// A one-line summary of a work area: type, description code, causes.
std::string WorkAreaSummary(std::span<const std::uint8_t> area);

}  // namespace cli
