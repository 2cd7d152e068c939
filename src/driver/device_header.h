#pragma once
// The driver's device header, at offset 0 of its data segment: its name, attributes
// and entry points, in the layout the loader reads (os2/device_header.h).
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "os2/device_header.h"
#include "qordd/report_entry.h"
#include "support/data_segment.h"

namespace driver {

namespace attribute = os2::attribute;
using os2::DeviceHeader;

// The name by which calling drivers attach, without its NUL.
static_assert(sizeof(QORDD_DEVICE_NAME) == QORDD_DEVICE_NAME_SIZE + 1);
static_assert(QORDD_DEVICE_NAME_SIZE == os2::kDeviceNameSize);
constexpr DeviceHeader MakeDeviceHeader() {
  DeviceHeader h{
      0xFFFF, 0xFFFF, attribute::kCharacterDevice | attribute::kIdcEntry | attribute::kOpenClose | attribute::kLevel1,
      0x0000, 0x0008, {},
      {}};
  for (std::size_t i = 0; i < QORDD_DEVICE_NAME_SIZE; ++i) h.name[i] = QORDD_DEVICE_NAME[i];
  return h;
}

inline constexpr DeviceHeader kDeviceHeader = MakeDeviceHeader();
static_assert(kDeviceHeader.attribute == 0xC880);
static_assert(sizeof(DeviceHeader) == support::layout::kDeviceHeader.size);
static_assert(support::layout::kDeviceHeader.offset == 0);

// The data segment's contents as the module brings them: the header, then zeros.
inline constexpr auto kDataImage = std::bit_cast<std::array<std::byte, sizeof(DeviceHeader)>>(kDeviceHeader);

}  // namespace driver
