/*
 * Looks up keys and codes in the constant tables by a scan from the first row, and puts codes and
 * submission statuses into words.
 */
#include "decode/record_tables.h"

namespace cli {

namespace {
// The key must have exactly the field's type, as K is deduced from both. The row returned lies in
// the table itself; null means no row has the key.
template <typename T, std::size_t N, typename K>
const T* Find(const T (&table)[N], K key, K T::*field) {
  for (const T& t : table)
    if (t.*field == key) return &t;
  return nullptr;
}
}  // namespace

const KeyInfo* FindKey(std::uint32_t key) { return Find(kKeys, key, &KeyInfo::key); }
const CodeInfo* FindErrorCode(std::uint16_t code) { return Find(kErrorCodes, code, &CodeInfo::code); }
const CodeInfo* FindDiagnostic(std::uint16_t code) { return Find(kDiagnosticCodes, code, &CodeInfo::code); }

const char* DiagnosticMeaning(std::uint16_t code) {
  const CodeInfo* info = FindDiagnostic(code);
  return info ? info->meaning : "not a code of the builder";
}

// Takes a plain number, so a value not declared still gets a text.
const char* StatusMeaning(std::uint32_t status) {
  switch (status) {
    case QORDD_STATUS_ACCEPTED: return "accepted";
    case QORDD_STATUS_SUBMISSION_RUNNING: return "refused: another submission is being formatted";
    case QORDD_STATUS_RECORD_WAITING: return "refused: a record waits for the reader";
    case QORDD_STATUS_BAD_FUNCTION: return "refused: function code other than 1";
    default: return "unknown status";
  }
}

}  // namespace cli
