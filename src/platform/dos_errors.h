#pragma once
// Return codes of the OS/2 process services, as the kernel answers them.
#include <cstdint>

namespace platform::dos {

inline constexpr std::uint16_t kNoError = 0;
// Also the stand-in's answer to a call, or an option of one, that it does not model.
inline constexpr std::uint16_t kErrorInvalidFunction = 1;
inline constexpr std::uint16_t kErrorAccessDenied = 5;
inline constexpr std::uint16_t kErrorInvalidHandle = 6;
inline constexpr std::uint16_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint16_t kErrorInvalidParameter = 87;
inline constexpr std::uint16_t kErrorTooManySemaphores = 100;
inline constexpr std::uint16_t kErrorInvalidName = 123;
inline constexpr std::uint16_t kErrorAlreadyExists = 183;
inline constexpr std::uint16_t kErrorSemNotFound = 187;
inline constexpr std::uint16_t kErrorInvalidProcId = 303;
inline constexpr std::uint16_t kErrorQueProcNotOwned = 330;
inline constexpr std::uint16_t kErrorQueDuplicate = 332;
inline constexpr std::uint16_t kErrorQueElementNotExist = 333;
inline constexpr std::uint16_t kErrorQueNoMemory = 334;
inline constexpr std::uint16_t kErrorQueInvalidName = 335;
inline constexpr std::uint16_t kErrorQueInvalidPriority = 336;
inline constexpr std::uint16_t kErrorQueInvalidHandle = 337;
inline constexpr std::uint16_t kErrorQueEmpty = 342;
inline constexpr std::uint16_t kErrorQueNameNotExist = 343;

}  // namespace platform::dos
