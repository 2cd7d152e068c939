/*
 * Turns the record, key, error code and anomaly options into one filter and applies it to decoded
 * records. Parse reads the text of each option and throws OptionError for a value it cannot read,
 * so a parsed Selection holds numbers and no text. Takes, After, ReachesPast and Beyond answer
 * from the record range alone; Apply looks at the entries of one record and does not test the
 * range. The range runs from first_ to last_, both included, and an empty last_ means it has no
 * upper end.
 */
#include "decode/selection.h"

#include <algorithm>
#include <cstring>

#include "decode/record_tables.h"
#include "text/problem.h"
#include "text/words.h"

namespace cli {

namespace {

// Decimal digits, or hexadecimal after 0x, up to `most`.
std::optional<std::uint64_t> ParseNumber(const std::string& s, std::uint64_t most) {
  const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  const std::string digits = hex ? s.substr(2) : s;
  // Sixteen digits fit in 64 bits in either base, so v cannot wrap before it is compared with
  // `most`. A longer text is refused even when the extra digits are leading zeros.
  if (digits.empty() || digits.size() > 16) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : digits) {
    const char* const set = "0123456789abcdef";
    const char* at = std::strchr(set, c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    if (!at || c == 0) return std::nullopt;
    const auto d = static_cast<std::uint64_t>(at - set);
    if (d >= (hex ? 16u : 10u)) return std::nullopt;
    v = v * (hex ? 16 : 10) + d;
    if (v > most) return std::nullopt;
  }
  return v;
}

std::uint32_t ParseKey(const std::string& s) {
  if (const auto k = ParseNumber(s, 0xFFFFFFFF)) return static_cast<std::uint32_t>(*k);
  for (const KeyInfo& k : kKeys)
    if (s == k.name) return k.key;
  throw OptionError{{"--key", Shown(s) + ": a key is a number (0x0901 or 2305) or a key's name (error_entry)"}};
}

std::uint32_t ParseCode(const std::string& s) {
  if (const auto c = ParseNumber(s, 0xFFFF)) return static_cast<std::uint32_t>(*c);
  throw OptionError{{"--error-code", Shown(s) + ": an error code is a number from 0 to 0xffff (0x0301 or 769)"}};
}

// Keeps of the item's fields only those with an anomaly at or below them.
void KeepTheUnsound(Item& item) {
  // Erasing before the recursion means only children that stay are visited. The item itself is not
  // tested here; Apply calls this after TakesEntry has dropped the sound ones.
  std::erase_if(item.children, [](const Item& c) { return c.Sound(); });
  for (Item& c : item.children) KeepTheUnsound(c);
}

template <typename T>
bool Holds(const std::vector<T>& list, T v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

}  // namespace

Selection Selection::Parse(const SelectionOptions& o) {
  Selection s;
  if (o.records) {
    const std::string& r = *o.records;
    const std::size_t dash = r.find('-');
    // Without a dash, substr(0, npos) is the whole text, so "7" gives first and last 7. "5-"
    // leaves `rest` empty and the range open, while "-5" fails because `first` has no digits.
    const auto first = ParseNumber(r.substr(0, dash), UINT64_MAX);
    const std::string rest = dash == std::string::npos ? r : r.substr(dash + 1);
    const auto last = rest.empty() ? std::nullopt : ParseNumber(rest, UINT64_MAX);
    if (!first || *first == 0 || (!rest.empty() && (!last || *last < *first)))
      throw OptionError{{"--record", Shown(r) + ": records are N, N-M or N- (from 1, M at least N)"}};
    s.ranged_ = true;
    s.first_ = *first;
    if (dash == std::string::npos)
      s.last_ = first;
    else if (!rest.empty())
      s.last_ = last;
  }
  for (const std::string& k : o.keys) s.keys_.push_back(ParseKey(k));
  for (const std::string& c : o.errorCodes) s.codes_.push_back(ParseCode(c));
  s.anomalies_ = o.anomalies;
  return s;
}

bool Selection::Takes(std::uint64_t index) const { return index >= first_ && (!last_ || index <= *last_); }

bool Selection::After(std::uint64_t index) const { return last_ && index > *last_; }

bool Selection::ReachesPast(std::uint64_t whole) const { return !last_ || *last_ > whole; }

std::optional<std::string> Selection::Beyond(std::uint64_t whole) const {
  // With 10 records, 8-12 and 11- are reported, but 10- is not, since an open range only has to
  // start within what is there.
  if (!ranged_ || (last_ && *last_ <= whole) || (!last_ && first_ <= whole)) return std::nullopt;
  const std::string held = Plural(whole, "record", "records");
  const std::string asked = last_ && *last_ == first_ ? "record " + std::to_string(first_)
                                                      : "records " + std::to_string(first_) + "-" +
                                                            (last_ ? std::to_string(*last_) : std::string());
  return asked + " asked for, " + held + " there";
}

bool Selection::TakesEntry(const Entry& e) const {
  // Keys, codes and anomalies must all agree, but one match within a list is enough. An entry
  // without an error code fails as soon as codes are asked for.
  if (!keys_.empty() && !Holds(keys_, e.key)) return false;
  if (!codes_.empty()) {
    const auto code = ErrorEntryCode(e);
    if (!code || !Holds<std::uint32_t>(codes_, *code)) return false;
  }
  return !anomalies_ || !e.item.Sound();
}

bool Selection::Apply(Record& record) const {
  const bool byEntry = !keys_.empty() || !codes_.empty() || anomalies_;
  if (!byEntry) return true;
  const std::size_t whole = record.entries.size();
  std::erase_if(record.entries, [&](const Entry& e) { return !TakesEntry(e); });
  // Set only when entries were dropped, and to the count before that.
  if (record.entries.size() != whole) record.entriesWhole = whole;
  if (anomalies_)
    for (Entry& e : record.entries) KeepTheUnsound(e.item);
  // A record left without entries is still shown in anomaly mode if it carries an anomaly of its
  // own.
  return !record.entries.empty() || (anomalies_ && !record.anomalies.empty());
}

}  // namespace cli
