#pragma once
// The alert builder's one reporting routine. In the driver it records nothing and
// changes nothing; an observer, empty unless someone sets one, sees each (code,
// value) pair in order: tests and the command-line tool use it.
#include <cstdint>

namespace alert {

namespace diag {
inline constexpr std::uint16_t kOtherListFull = 0x0700;
inline constexpr std::uint16_t kSubvectorOverrun = 0x0701;
inline constexpr std::uint16_t kTextTooLong = 0x070A;
inline constexpr std::uint16_t kTextUnterminated = 0x070B;
inline constexpr std::uint16_t kDataTooLong = 0x070D;
inline constexpr std::uint16_t kQualifierType = 0x070E;
inline constexpr std::uint16_t kQualifierUnreadable = 0x070F;
inline constexpr std::uint16_t kFirstCount = 0x0710;
inline constexpr std::uint16_t kSecondCount = 0x0711;
inline constexpr std::uint16_t kQualifierCount = 0x0712;
inline constexpr std::uint16_t kQualifiersUnreadable = 0x0713;
inline constexpr std::uint16_t kQualifiersLeftOver = 0x0714;
inline constexpr std::uint16_t kBlockTooShort = 0x0716;
inline constexpr std::uint16_t kEyeCatcher = 0x0717;
inline constexpr std::uint16_t kProbableCauseCount = 0x0718;
inline constexpr std::uint16_t kCauseRecordCount = 0x0719;
inline constexpr std::uint16_t kCauseKind = 0x071A;
inline constexpr std::uint16_t kCauseRecordUnreadable = 0x071B;
inline constexpr std::uint16_t kCauseArrayUnreadable = 0x071C;
inline constexpr std::uint16_t kSubvectorBeyondLimit = 0x071D;
inline constexpr std::uint16_t kSubvectorsUnreadable = 0x071E;
}  // namespace diag

void AlertDiagnostic(std::uint16_t code, std::uint16_t value);

using DiagnosticObserver = void (*)(std::uint16_t code, std::uint16_t value, void* context);
// Sets the observer (null for none) and answers the one it replaces.
DiagnosticObserver SetDiagnosticObserver(DiagnosticObserver observer, void* context);

}  // namespace alert
