// The record viewer page's data alone, in process: records and their input's
// description put into a page (ViewPage), then the data read out of the page's
// script element. It must never hold "</" (which would end the element) or "<!--",
// must read back as JSON, and must hold each record added. The first byte is the
// length of a file name (below 64) that follows; the rest is a record log when it
// begins with the log's magic, else a record.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/view.h"
#include "cli/view_page.h"
#include "decode/record_log.h"
#include "fuzz/reader_checks.h"

namespace {

constexpr const char* kTarget = "fuzz_view_page";
constexpr std::string_view kDataMark = "/*qordd:data*/";

// The page's text before its data and after it: the page's own files, which do not
// change from one input to the next.
struct Frame {
  std::size_t before = 0;  // characters of the page before the data
  std::string after;       // the page after the data
};

Frame PageFrame() {
  std::string html = cli::kViewPageHtml;
  const std::size_t mark = html.find(kDataMark);
  const std::size_t css = html.find("/*qordd:css*/");
  const std::size_t js = html.find("/*qordd:js*/");
  if (mark == std::string::npos || css > mark || js < mark)
    fuzzing::Finding(kTarget, "the page is not laid out as this target reads it");
  Frame f;
  f.before = mark - std::string_view("/*qordd:css*/").size() + std::string_view(cli::kViewPageCss).size();
  f.after = html.substr(mark + kDataMark.size());
  f.after.replace(f.after.find("/*qordd:js*/"), std::string_view("/*qordd:js*/").size(), cli::kViewPageJs);
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t nameLength = std::min<std::size_t>(data[0] % 64, size - 1);
  const std::string name(reinterpret_cast<const char*>(data) + 1, nameLength);
  const std::span<const std::uint8_t> bytes(data + 1 + nameLength, size - 1 - nameLength);
  cli::ViewPage page;
  std::uint64_t added = 0;
  std::string error;
  if (const auto log = cli::LooksLikeLog(bytes) ? cli::ReadLog(bytes, error) : std::nullopt) {
    for (const cli::LogRecord& r : log->records)
      if (page.Add(r.bytes, name, {++added, r.offset})) fuzzing::Finding(kTarget, "a small record refused");
    page.AddInput({{"file", name},
                   {"input", "log"},
                   {"version", log->version},
                   {"records", added},
                   {"cut_short", log->cutShort ? nlohmann::json(*log->cutShort) : nlohmann::json(nullptr)}});
  } else {
    if (page.Add(bytes, name, {})) fuzzing::Finding(kTarget, "a small record refused");
    added = 1;
    page.AddInput({{"file", name}, {"input", "record"}, {"version", nullptr}, {"records", 1}, {"cut_short", nullptr}});
  }
  // The page comes in pieces: the page's files and the data's members up to "inputs",
  // then the inputs and the records, then the rest. The first and the last are the same
  // for every input, so they are checked whole once, against the page's own files, and
  // then held to be the same; the middle is what the input makes.
  std::vector<std::string> pieces;
  page.Emit([&pieces](std::span<const std::uint8_t> piece) {
    pieces.emplace_back(piece.begin(), piece.end());
    return 0;
  });
  if (pieces.size() < 3) fuzzing::Finding(kTarget, "the page is not written in its pieces");
  static const std::string first = pieces.front(), last = pieces.back();
  static const bool whole = [&] {
    static const Frame frame = PageFrame();
    const std::string text = first + "[]" + last;
    if (text.size() < frame.before + frame.after.size() || !text.ends_with(frame.after) ||
        !first.ends_with(",\"inputs\":"))
      fuzzing::Finding(kTarget, "the page's files are not around the data");
    const std::string_view data = std::string_view(text).substr(frame.before);
    if (data.substr(0, data.size() - frame.after.size()).find("</") != std::string_view::npos)
      fuzzing::Finding(kTarget, "the page's data holds \"</\"");
    return true;
  }();
  (void)whole;
  if (pieces.front() != first || pieces.back() != last) fuzzing::Finding(kTarget, "the page's frame changed");
  std::string middle;
  for (std::size_t i = 1; i + 1 < pieces.size(); ++i) middle += pieces[i];
  if (middle.find("</") != std::string::npos) fuzzing::Finding(kTarget, "the page's data holds \"</\"");
  if (middle.find("<!--") != std::string::npos) fuzzing::Finding(kTarget, "the page's data holds \"<!--\"");
  const std::string document = "{\"inputs\":" + middle + "]}";
  const std::string_view json = document;
  fuzzing::ExpectJson(kTarget, json);
  if (page.Records() != added) fuzzing::Finding(kTarget, "the page holds another number of records");
  // The input's description, the one part of the data read back whole.
  const std::size_t inputs = json.find("{\"inputs\":");
  const std::size_t records = json.find(",\"records\":[");
  if (inputs == std::string_view::npos || records == std::string_view::npos || records < inputs)
    fuzzing::Finding(kTarget, "the page's data is not laid out as the page reads it");
  const nlohmann::json described = fuzzing::ReadJson(kTarget, json.substr(inputs + 10, records - inputs - 10));
  if (described.size() != 1) fuzzing::Finding(kTarget, "the page describes another number of inputs");
  // A name that is ASCII reads back as it was; other bytes may be replaced.
  if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }) &&
      described[0]["file"] != name)
    fuzzing::Finding(kTarget, "the page's data names another file");
  return 0;
}
