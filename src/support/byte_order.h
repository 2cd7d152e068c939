#pragma once
// 16- and 32-bit values and far pointers in bytes, in either byte order. Every layout the
// driver reads or writes is bytes: the caller's blocks once copied out, the work area, the
// record, the tool's files. These are the one way to take a number out of them or put one
// in, so that no byte order is spelt out by hand.
//
// Three forms of each:
// - over a span with a run-time offset: the value must lie wholly within the span, else
//   a load answers nothing and a store answers false and writes nothing;
// - over a fixed array with the offset a template argument: checked at compile time;
// - over a field that is exactly the value's size: nothing to check.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ranges>
#include <type_traits>

#include "platform/far_ptr.h"

namespace support {

enum class ByteOrder { LowFirst, HighFirst };
inline constexpr ByteOrder kLowFirst = ByteOrder::LowFirst;    // the processor's own, and every caller block's
inline constexpr ByteOrder kHighFirst = ByteOrder::HighFirst;  // network order: some work area fields

namespace bytes_detail {

constexpr std::uint8_t U8(std::uint8_t b) { return b; }
constexpr std::uint8_t U8(std::byte b) { return static_cast<std::uint8_t>(b); }
template <typename B>
constexpr B As(std::uint32_t v) {
  return static_cast<B>(static_cast<std::uint8_t>(v & 0xFF));
}

// Byte i of an n-byte value counted from its low end, where it lies in memory.
constexpr std::size_t Place(std::size_t i, std::size_t n, ByteOrder order) {
  return order == kLowFirst ? i : n - 1 - i;
}

template <std::size_t N, typename B>
constexpr std::uint32_t Get(const B* b, ByteOrder order) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < N; ++i) v |= std::uint32_t{U8(b[Place(i, N, order)])} << (8 * i);
  return v;
}

template <std::size_t N, typename B>
constexpr void Put(B* b, std::uint32_t v, ByteOrder order) {
  for (std::size_t i = 0; i < N; ++i) b[Place(i, N, order)] = As<B>(v >> (8 * i));
}

// Whether n bytes at `at` lie within size bytes, computed so that it cannot wrap.
constexpr bool Holds(std::size_t size, std::size_t at, std::size_t n) { return at <= size && n <= size - at; }

template <typename B>
constexpr platform::FarPtr GetFar(const B* b) {
  return platform::FarPtr{static_cast<std::uint16_t>(Get<2>(b, kLowFirst)),
                          static_cast<std::uint16_t>(Get<2>(b + 2, kLowFirst))};
}
template <typename B>
constexpr void PutFar(B* b, platform::FarPtr p) {
  Put<2>(b, p.offset, kLowFirst);
  Put<2>(b + 2, p.selector, kLowFirst);
}

}  // namespace bytes_detail

// Contiguous bytes of either byte type: arrays, vectors, spans.
template <typename R>
concept ByteRange = std::ranges::contiguous_range<R> && std::ranges::sized_range<R> &&
    (std::same_as<std::remove_cv_t<std::ranges::range_value_t<R>>, std::uint8_t> ||
     std::same_as<std::remove_cv_t<std::ranges::range_value_t<R>>, std::byte>);
template <typename R>
concept WritableByteRange = ByteRange<R> &&
    !std::is_const_v<std::remove_reference_t<std::ranges::range_reference_t<R>>>;

// Over byte ranges, offset checked at run time.
template <ByteRange R>
constexpr std::optional<std::uint16_t> Load16(const R& bytes, std::size_t at, ByteOrder order = kLowFirst) {
  if (!bytes_detail::Holds(std::ranges::size(bytes), at, 2)) return std::nullopt;
  return static_cast<std::uint16_t>(bytes_detail::Get<2>(std::ranges::data(bytes) + at, order));
}
template <ByteRange R>
constexpr std::optional<std::uint32_t> Load32(const R& bytes, std::size_t at, ByteOrder order = kLowFirst) {
  if (!bytes_detail::Holds(std::ranges::size(bytes), at, 4)) return std::nullopt;
  return bytes_detail::Get<4>(std::ranges::data(bytes) + at, order);
}
template <ByteRange R>
constexpr std::optional<platform::FarPtr> LoadFar(const R& bytes, std::size_t at) {
  if (!bytes_detail::Holds(std::ranges::size(bytes), at, 4)) return std::nullopt;
  return bytes_detail::GetFar(std::ranges::data(bytes) + at);
}
template <WritableByteRange R>
constexpr bool Store16(R&& bytes, std::size_t at, std::uint16_t v, ByteOrder order = kLowFirst) {
  if (!bytes_detail::Holds(std::ranges::size(bytes), at, 2)) return false;
  bytes_detail::Put<2>(std::ranges::data(bytes) + at, v, order);
  return true;
}
template <WritableByteRange R>
constexpr bool Store32(R&& bytes, std::size_t at, std::uint32_t v, ByteOrder order = kLowFirst) {
  if (!bytes_detail::Holds(std::ranges::size(bytes), at, 4)) return false;
  bytes_detail::Put<4>(std::ranges::data(bytes) + at, v, order);
  return true;
}
template <WritableByteRange R>
constexpr bool StoreFar(R&& bytes, std::size_t at, platform::FarPtr p) {
  if (!bytes_detail::Holds(std::ranges::size(bytes), at, 4)) return false;
  bytes_detail::PutFar(std::ranges::data(bytes) + at, p);
  return true;
}

// Over fixed arrays (a copied-out block, a work area field), the offset checked at
// compile time. With the offset left at 0, a field of exactly the value's size.
template <std::size_t At = 0, std::size_t N>
constexpr std::uint16_t Load16(const std::uint8_t (&b)[N], ByteOrder order = kLowFirst) {
  static_assert(At + 2 <= N, "a 16-bit value beyond the array");
  return static_cast<std::uint16_t>(bytes_detail::Get<2>(b + At, order));
}
template <std::size_t At = 0, std::size_t N>
constexpr std::uint32_t Load32(const std::uint8_t (&b)[N], ByteOrder order = kLowFirst) {
  static_assert(At + 4 <= N, "a 32-bit value beyond the array");
  return bytes_detail::Get<4>(b + At, order);
}
template <std::size_t At = 0, std::size_t N>
constexpr platform::FarPtr LoadFar(const std::uint8_t (&b)[N]) {
  static_assert(At + 4 <= N, "a far pointer beyond the array");
  return bytes_detail::GetFar(b + At);
}
template <std::size_t At = 0, std::size_t N>
constexpr void Store16(std::uint8_t (&b)[N], std::uint16_t v, ByteOrder order = kLowFirst) {
  static_assert(At + 2 <= N, "a 16-bit value beyond the array");
  bytes_detail::Put<2>(b + At, v, order);
}
template <std::size_t At = 0, std::size_t N>
constexpr void Store32(std::uint8_t (&b)[N], std::uint32_t v, ByteOrder order = kLowFirst) {
  static_assert(At + 4 <= N, "a 32-bit value beyond the array");
  bytes_detail::Put<4>(b + At, v, order);
}
template <std::size_t At = 0, std::size_t N>
constexpr void StoreFar(std::uint8_t (&b)[N], platform::FarPtr p) {
  static_assert(At + 4 <= N, "a far pointer beyond the array");
  bytes_detail::PutFar(b + At, p);
}

}  // namespace support
