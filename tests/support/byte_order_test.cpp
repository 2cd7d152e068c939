// Values in bytes, in either byte order: the offset checks at the span's end and the
// placement of each byte.
#include "support/byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <vector>

namespace {

using support::ByteOrder;
using support::kHighFirst;
using support::kLowFirst;

// The six bytes all differ, so a result shows both where it was read and in which order: 0x2211
// can come only from offset 0, low byte first. With six bytes, the last offset that holds 16 bits
// is 4 and the last that holds 32 bits is 2.
constexpr std::array<std::uint8_t, 6> kBytes = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};

struct LoadCase {
  const char* what;
  int width;  // 16 or 32
  std::size_t at;
  ByteOrder order;
  // std::nullopt here means that the load has to be refused.
  std::optional<std::uint32_t> expected;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LoadCase.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.what; }

class Load : public ::testing::TestWithParam<LoadCase> {};

// Brings both widths to one result type, so a single expected value serves either. The array type
// is left open because the test passes the same bytes once as std::uint8_t and once as std::byte.
// A width other than 16 is taken as 32.
std::optional<std::uint32_t> LoadFrom(const auto& bytes, const LoadCase& c) {
  if (c.width == 16) {
    const auto v = support::Load16(bytes, c.at, c.order);
    return v ? std::optional<std::uint32_t>(*v) : std::nullopt;
  }
  return support::Load32(bytes, c.at, c.order);
}

TEST_P(Load, GivesTheValueOrNothingBeyondTheBytes) {
  const LoadCase& c = GetParam();
  EXPECT_EQ(LoadFrom(kBytes, c), c.expected);
  std::array<std::byte, kBytes.size()> asBytes{};
  // Converted one by one, because std::uint8_t does not convert to std::byte implicitly.
  for (std::size_t i = 0; i < kBytes.size(); ++i) asBytes[i] = std::byte{kBytes[i]};
  EXPECT_EQ(LoadFrom(asBytes, c), c.expected) << "the same over std::byte";
}

// An offset at which a check written as offset + width <= size would be fooled: kFar + 2 wraps to
// 1, and kFar - 1 + 4 wraps to 2, both within six bytes.
constexpr std::size_t kFar = std::numeric_limits<std::size_t>::max();

// The names become parts of the test names, so they have to be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(, Load,
                         ::testing::Values(LoadCase{"Word16LowFirst", 16, 0, kLowFirst, 0x2211},
                                           LoadCase{"Word16HighFirst", 16, 0, kHighFirst, 0x1122},
                                           LoadCase{"Word16EndingAtTheLastByte", 16, 4, kLowFirst, 0x6655},
                                           LoadCase{"Word16AtTheLastByte", 16, 5, kLowFirst, std::nullopt},
                                           LoadCase{"Word16PastTheEnd", 16, 6, kLowFirst, std::nullopt},
                                           LoadCase{"Word16AtAnOffsetThatWouldWrap", 16, kFar, kLowFirst, std::nullopt},
                                           LoadCase{"Long32LowFirst", 32, 1, kLowFirst, 0x55443322},
                                           LoadCase{"Long32HighFirst", 32, 1, kHighFirst, 0x22334455},
                                           LoadCase{"Long32EndingAtTheLastByte", 32, 2, kLowFirst, 0x66554433},
                                           LoadCase{"Long32OneByteShort", 32, 3, kLowFirst, std::nullopt},
                                           LoadCase{"Long32AtAnOffsetThatWouldWrap", 32, kFar - 1, kLowFirst,
                                                    std::nullopt}),
                         [](const auto& testCase) { return std::string(testCase.param.what); });

// With a size of 0, an unsigned size - 2 would wrap to a huge limit and let offset 0 through.
TEST(LoadFromNothing, IsRefused) {
  const std::vector<std::uint8_t> none;
  EXPECT_EQ(support::Load16(none, 0), std::nullopt);
  EXPECT_EQ(support::LoadFar(none, 0), std::nullopt);
}

TEST(Store, PlacesEachByteByItsOrderAndWritesNothingWhenItWouldNotFit) {
  // 0xEE occurs in none of the stored values, so a byte that still holds it was not written.
  std::vector<std::uint8_t> b(6, 0xEE);
  EXPECT_TRUE(support::Store16(b, 0, 0xA1B2, kLowFirst));
  EXPECT_TRUE(support::Store16(b, 2, 0xA1B2, kHighFirst));
  EXPECT_FALSE(support::Store32(b, 3, 0x01020304)) << "one byte short";
  EXPECT_EQ(b, (std::vector<std::uint8_t>{0xB2, 0xA1, 0xA1, 0xB2, 0xEE, 0xEE})) << "the refused store wrote nothing";
  // Offset 2 is the last at which four bytes fit in six; the store replaces bytes 2 to 5 and
  // leaves the first word alone.
  EXPECT_TRUE(support::Store32(b, 2, 0x01020304, kHighFirst));
  EXPECT_EQ(b, (std::vector<std::uint8_t>{0xB2, 0xA1, 0x01, 0x02, 0x03, 0x04}));
  EXPECT_FALSE(support::Store16(b, kFar, 1));
}

TEST(FarPointerInBytes, IsOffsetWordThenSelectorWordEachLowFirst) {
  // Five bytes for a four-byte pointer: offset 1 is the last that fits, and offset 2 leaves three
  // bytes, so both the load and the store there are refused.
  std::array<std::byte, 5> b{};
  EXPECT_TRUE(support::StoreFar(b, 1, platform::FarPtr{0x1234, 0x0108}));
  EXPECT_EQ(b[1], std::byte{0x34});
  EXPECT_EQ(b[2], std::byte{0x12});
  EXPECT_EQ(b[3], std::byte{0x08});
  EXPECT_EQ(b[4], std::byte{0x01});
  EXPECT_EQ(support::LoadFar(b, 1), (platform::FarPtr{0x1234, 0x0108}));
  EXPECT_EQ(support::LoadFar(b, 2), std::nullopt);
  EXPECT_FALSE(support::StoreFar(b, 2, platform::FarPtr{}));
}

// The fixed-array forms check their offset at compile time, so these are evaluated by
// the compiler; an offset beyond the array does not compile.
constexpr std::uint8_t kField[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
static_assert(support::Load16<4>(kField) == 0x6655);
static_assert(support::Load16<0>(kField, kHighFirst) == 0x1122);
static_assert(support::Load32<2>(kField) == 0x66554433);
// Bytes 2 and 3 (0x33, 0x44) give the offset 0x4433, bytes 4 and 5 the selector 0x6655.
static_assert(support::LoadFar<2>(kField) == platform::FarPtr{0x4433, 0x6655});
// Storing needs a writable array, so the store runs on a local one inside a constexpr function.
// The field becomes 0xC0, 0xDE; reading it in the default order takes 0xDE as the high byte.
constexpr std::uint16_t StoredHighFirst() {
  std::uint8_t field[2] = {};
  support::Store16(field, 0xC0DE, kHighFirst);
  return support::Load16(field);
}
static_assert(StoredHighFirst() == 0xDEC0, "a field of exactly two bytes, written high first, read low first");

}  // namespace
