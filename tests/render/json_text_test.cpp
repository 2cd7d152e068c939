// The JSON the renderers write straight into its text, against the same document as
// the library dumps it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "common/record_bytes.h"
#include "decode/decoder.h"
#include "render/outcome_render.h"
#include "render/render.h"
#include "text/hex_text.h"

namespace {

using namespace recordbytes;

// The JSON is written straight into its text: it must be laid out byte for byte as
// the library dumps the same document, whatever the strings hold (escapes, bytes that
// are not UTF-8) and however deep the record stands in the document.
Bytes First(Bytes b, std::size_t n) {
  b.resize(n);
  return b;
}

std::string AsTheLibraryDumps(const std::string& text) {
  return nlohmann::json::parse(text).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string OnOneLineAsTheLibraryDumps(const std::string& text) {
  return nlohmann::json::parse(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

TEST(JsonText, IsLaidOutAsTheLibraryDumpsTheSameDocument) {
  const Bytes ascii = {'a', 0x01, 0x1F, '\n', '\t', '\b', '\f', '\r', '"', '\\', '/', 0x7F, 0};
  Bytes odd = ascii;
  odd.insert(odd.end() - 1, {0xE9, 0xC3, 0xA9, 0xFF});
  const Bytes records[] = {
      AlertRecord(),                                                 // the work area: arrays and objects as values
      Joined({Mask(), EntryBytes(0x0205, ascii)}),                   // a text of every kind of ASCII byte
      Joined({Mask(), EntryBytes(0x0205, odd)}),                     // and with bytes beyond ASCII
      Joined({Mask(), EntryBytes(0xABCDE, odd)}),                    // a key beyond 16 bits, not the record's
      Joined({Mask(), EntryBytes(0x0204, Bytes(40, 0x5A))}),         // a dump
      First(Joined({Mask(), EntryBytes(0x0008, Text("xyz"))}), 24),  // cut short inside an entry
      {},
  };
  cli::JsonLogText log;
  const cli::LogShape shape{1, std::size(records), "cut \xff here"};
  std::string document = log.Begin("log\x01.bin", shape);
  for (std::size_t i = 0; i < std::size(records); ++i) {
    const cli::Record r = cli::DecodeRecord(records[i]);
    const std::string alone = cli::RecordJsonText(r, {}, {{"file", "r\xe9.bin"}, {"form", "record"}, {"zz", -1}});
    EXPECT_EQ(alone, AsTheLibraryDumps(alone)) << i;
    const std::string line = cli::RecordLineJson(r, {i + 1, 12 * i}, "r\xe9.bin");
    EXPECT_EQ(line, OnOneLineAsTheLibraryDumps(line)) << i;
    std::string entries;
    cli::AppendEntryLinesJson(entries, r, {i + 1, std::nullopt}, "-");
    std::istringstream lines(entries);
    for (std::string l; std::getline(lines, l);) EXPECT_EQ(l + "\n", OnOneLineAsTheLibraryDumps(l)) << i;
    log.Record(document, r, {i + 1, 12 * i});
  }
  document += log.End(shape, false);
  EXPECT_EQ(document, AsTheLibraryDumps(document));
}

TEST(JsonText, HexIsTwoLowerCaseDigitsAByte) {
  EXPECT_EQ(cli::Hex(Bytes{0x00, 0x0F, 0xA0, 0xFF}), "000fa0ff");
  EXPECT_EQ(cli::Hex(Bytes{0x00, 0x0F, 0xA0, 0xFF}, " "), "00 0f a0 ff");
  EXPECT_EQ(cli::Hex(Bytes{}, " "), "");
}

}  // namespace
