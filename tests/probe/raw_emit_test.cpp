// A probe image written back in the raw image form: which runs of zeros are left out,
// which stay inside a piece, and where the piece after them begins.
#include "probe/raw_emit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The data pieces of a one-segment image whose data is 0xAA, `zeros` zero bytes, then
// `last` (0xBB, or nothing when 0), as --emit-raw writes them.
std::string PiecesOf(std::size_t zeros, std::uint8_t last) {
  cli::ProbeImage image;
  cli::SegmentImage s;
  s.selector = 0x0100;
  s.limit = 0x00FF;
  cli::SegmentPiece piece;
  piece.bytes.push_back(0xAA);
  piece.bytes.insert(piece.bytes.end(), zeros, 0);
  if (last != 0) piece.bytes.push_back(last);
  s.pieces.push_back(piece);
  image.segments.push_back(s);
  const std::string text = cli::RawImageText(image);
  const std::size_t from = text.find("\"data\": [\n");
  if (from == std::string::npos) return "";
  const std::size_t begin = from + 10, end = text.find("      ]", begin);
  return text.substr(begin, end - begin);
}

std::string Piece(const char* at, const std::string& bytes) {
  return std::string(R"(        { "at": ")") + at + R"(", "bytes": ")" + bytes + "\" }";
}

std::string Zeros(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += " 00";
  return s;
}

TEST(RawEmit, RunsOfSixteenZerosOrMoreAreLeftOutAndShorterOnesStay) {
  static_assert(cli::kZeroRunLeftOut == 16);
  struct Case {
    std::size_t zeros;
    std::uint8_t last;
    std::string pieces;
  } cases[] = {
      {0, 0xBB, Piece("0x0000", "aa bb") + "\n"},
      {15, 0xBB, Piece("0x0000", "aa" + Zeros(15) + " bb") + "\n"},
      // Left out; the next piece begins at the multiple of 4 at or before the run's end.
      {16, 0xBB, Piece("0x0000", "aa") + ",\n" + Piece("0x0010", "00 bb") + "\n"},
      {17, 0xBB, Piece("0x0000", "aa") + ",\n" + Piece("0x0010", "00 00 bb") + "\n"},
      {19, 0xBB, Piece("0x0000", "aa") + ",\n" + Piece("0x0014", "bb") + "\n"},
      // The zeros that end the data go, however few.
      {15, 0, Piece("0x0000", "aa") + "\n"},
      {1, 0, Piece("0x0000", "aa") + "\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(PiecesOf(c.zeros, c.last), c.pieces) << c.zeros << " zeros";
}

}  // namespace
