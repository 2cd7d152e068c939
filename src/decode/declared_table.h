#pragma once
// Ties a table of the tool's to one enum of the driver's declarations (include/qordd),
// at compile time, so that the reader cannot drift from the writer: every row's value
// is a declared one, no value has two rows, and every declared value has its row.
//
// C++ cannot list an enum's values, but a switch over an enum with no default names
// every one of them or fails the build (-Wswitch, an error in this tree). So each
// table comes with such a switch, `rowsOf`: for a declared value it answers how many
// rows the table gives it, for any other value -1. The check runs it over every row
// and over every value the enum can hold up to the widest row's value.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace cli {

template <typename Row, std::size_t N, typename Value>
constexpr int RowsWith(const Row (&table)[N], Value Row::*field, std::uint32_t value) {
  return static_cast<int>(std::count_if(table, table + N, [&](const Row& r) { return r.*field == value; }));
}

template <typename Enum, typename Row, std::size_t N, typename Value>
constexpr bool OneRowPerDeclaredValue(const Row (&table)[N], Value Row::*field, int (*rowsOf)(Enum)) {
  std::uint32_t widest = 0;
  for (const Row& r : table) {
    if (rowsOf(static_cast<Enum>(r.*field)) != 1) return false;  // not declared, or given twice
    widest = std::max<std::uint32_t>(widest, r.*field);
  }
  // The values the enum can hold reach at least the widest declared value's bits.
  const std::uint32_t top = std::bit_ceil(widest + 1) - 1;
  for (std::uint32_t v = 0; v <= top; ++v)
    if (const int rows = rowsOf(static_cast<Enum>(v)); rows != -1 && rows != 1) return false;  // declared, no row
  return true;
}

}  // namespace cli
