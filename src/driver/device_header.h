#pragma once
// The device header: 26 bytes at offset 0 of the data segment, where the kernel
// finds the driver's name, its attributes and its two entry points.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "qordd/report_entry.h"

namespace driver {

namespace attribute {
inline constexpr std::uint16_t kCharacterDevice = 0x8000;
inline constexpr std::uint16_t kIdcEntry = 0x4000;
inline constexpr std::uint16_t kOpenClose = 0x0800;
inline constexpr std::uint16_t kLevel1 = 0x0080;
}  // namespace attribute

struct DeviceHeader {
  std::uint16_t nextOffset;    // the next header: 0xFFFF:0xFFFF, the module holds one device
  std::uint16_t nextSelector;
  std::uint16_t attribute;
  std::uint16_t strategy;      // offset in the resident code segment
  std::uint16_t idc;           // offset in the resident code segment: the report entry
  char name[QORDD_DEVICE_NAME_SIZE];  // no terminator
  std::uint8_t reserved[8];
};
static_assert(sizeof(DeviceHeader) == 26);
static_assert(offsetof(DeviceHeader, attribute) == 4 && offsetof(DeviceHeader, strategy) == 6);
static_assert(offsetof(DeviceHeader, idc) == 8 && offsetof(DeviceHeader, name) == 10);
static_assert(offsetof(DeviceHeader, reserved) == 18);

// The name by which calling drivers attach, without its NUL.
static_assert(sizeof(QORDD_DEVICE_NAME) == QORDD_DEVICE_NAME_SIZE + 1);
constexpr DeviceHeader MakeDeviceHeader() {
  DeviceHeader h{0xFFFF, 0xFFFF,
                 attribute::kCharacterDevice | attribute::kIdcEntry | attribute::kOpenClose | attribute::kLevel1,
                 0x0000, 0x0008, {}, {}};
  for (std::size_t i = 0; i < QORDD_DEVICE_NAME_SIZE; ++i) h.name[i] = QORDD_DEVICE_NAME[i];
  return h;
}

inline constexpr DeviceHeader kDeviceHeader = MakeDeviceHeader();
static_assert(kDeviceHeader.attribute == 0xC880);

// The data segment's contents as the module brings them: the header, then zeros.
inline constexpr auto kDataImage = std::bit_cast<std::array<std::byte, sizeof(DeviceHeader)>>(kDeviceHeader);

}  // namespace driver
