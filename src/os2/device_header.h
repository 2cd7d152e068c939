#pragma once
// The device header: 26 bytes at offset 0 of a driver's data segment, where the loader
// finds the driver's name, its attributes and its two entry points.
#include <cstddef>
#include <cstdint>

namespace os2 {

namespace attribute {
inline constexpr std::uint16_t kCharacterDevice = 0x8000;
inline constexpr std::uint16_t kIdcEntry = 0x4000;
inline constexpr std::uint16_t kOpenClose = 0x0800;
inline constexpr std::uint16_t kLevel1 = 0x0080;
}  // namespace attribute

inline constexpr std::size_t kDeviceNameSize = 8;

struct DeviceHeader {
  std::uint16_t nextOffset;  // the next header: 0xFFFF:0xFFFF when the module holds one device
  std::uint16_t nextSelector;
  std::uint16_t attribute;
  std::uint16_t strategy;      // offset in the resident code segment
  std::uint16_t idc;           // offset in the resident code segment, with attribute::kIdcEntry
  char name[kDeviceNameSize];  // no terminator
  std::uint8_t reserved[8];
};
static_assert(sizeof(DeviceHeader) == 26);
static_assert(offsetof(DeviceHeader, attribute) == 4 && offsetof(DeviceHeader, strategy) == 6);
static_assert(offsetof(DeviceHeader, idc) == 8 && offsetof(DeviceHeader, name) == 10);
static_assert(offsetof(DeviceHeader, reserved) == 18);

}  // namespace os2
