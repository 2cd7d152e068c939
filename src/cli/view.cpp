// `qordd view` and the page it writes: the page's files with the data put in.
#include "cli/view.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "cli/commands.h"
#include "cli/view_page.h"
#include "decode/decoder.h"
#include "decode/input_source.h"
#include "decode/record_log.h"
#include "decode/work_area_regions.h"
#include "support/ebcdic.h"
#include "text/hex_text.h"
#include "text/input_file.h"
#include "text/output_file.h"
#include "text/standard_stream.h"

namespace cli {

namespace {

// Where the page's file marks the place of each part.
constexpr std::string_view kCssMark = "/*qordd:css*/";
constexpr std::string_view kJsMark = "/*qordd:js*/";
constexpr std::string_view kDataMark = "/*qordd:data*/";

void Replace(std::string& page, std::string_view mark, const std::string& with) {
  const std::size_t at = page.find(mark);
  if (at != std::string::npos) page.replace(at, mark.size(), with);
}

const char* RegionKindName(work_area::RegionKind kind) {
  switch (kind) {
    case work_area::RegionKind::CauseBlock: return "cause_block";
    case work_area::RegionKind::SubvectorData: return "subvector_data";
    case work_area::RegionKind::SubvectorSlot: return "subvector_slot";
    case work_area::RegionKind::Plain: break;
  }
  return "plain";
}

// The work area's regions for the map, each with the fields it is made of.
nlohmann::json WorkAreaJson() {
  nlohmann::json regions = nlohmann::json::array();
  for (const work_area::Region& r : work_area::kRegions) {
    nlohmann::json fields = nlohmann::json::array();
    for (std::size_t i = work_area::FieldIndex(r.first); i <= work_area::FieldIndex(r.last); ++i)
      fields.push_back(work_area::kWorkArea[i].name);
    regions.push_back({{"name", r.name},
                       {"label", r.label},
                       {"kind", RegionKindName(r.kind)},
                       {"at", work_area::RegionAt(r)},
                       {"length", work_area::RegionLength(r)},
                       {"fields", fields}});
  }
  return {{"size", work_area::kSize},
          {"qualifier_slots_at", work_area::kQualifierSlotsAt},
          {"qualifier_slot_size", work_area::kQualifierSlotSize},
          {"qualifier_slots", work_area::kQualifierSlots},
          {"regions", regions}};
}

// Adds the records of `file` to the page; answers how its log ends when it is cut
// short. Too many records, or an input that cannot be used, is an InputError.
std::optional<std::string> AddFile(ViewPage& page, const std::string& file) {
  InputFile in(file);
  std::uint8_t magic[sizeof kLogMagic];
  const std::size_t got = in.Read(magic, sizeof magic);
  const std::string name = IsStandardStream(file) ? "-" : file;
  if (!LooksLikeLog(std::span(magic, got))) {
    const std::string text = ReadAll(in, {"a record", kRecordMost}, std::string(magic, magic + got));
    if (auto full = page.Add(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), name, {}))
      throw InputError("", *full);
    page.AddInput({{"file", name}, {"input", "record"}, {"version", nullptr}, {"records", 1}, {"cut_short", nullptr}});
    return std::nullopt;
  }
  InputSource source(in);
  AfterMagic whole(source);
  LogReader reader(whole);
  if (const auto unreadable = reader.Begin()) throw InputError("", *unreadable);
  while (const LogRecord* r = reader.Next())
    if (auto full = page.Add(r->bytes, name, {reader.Records(), r->offset})) throw InputError("", *full);
  const auto cut = reader.CutShort();
  page.AddInput({{"file", name},
                 {"input", "log"},
                 {"version", reader.Version()},
                 {"records", reader.Records()},
                 {"cut_short", cut ? nlohmann::json(*cut) : nlohmann::json(nullptr)}});
  return cut;
}

std::optional<Problem> WritePage(const std::string& path, const ViewPage& page) {
  const std::string text = page.Text();
  return WriteWholeFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The page written into `file`, opened already, and put in place.
std::optional<Problem> WritePage(OutputFile& file, const ViewPage& page) {
  const std::string text = page.Text();
  int e = file.Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (e == 0) e = file.Commit();
  file.Discard();
  if (e == 0) return std::nullopt;
  return Problem{file.Name(), std::string("cannot be written: ") + std::strerror(e)};
}

}  // namespace

std::string ScriptSafe(std::string json) {
  std::string out;
  out.reserve(json.size());
  for (const char c : json) {
    if (c == '<')
      out += "\\u003c";
    else
      out += c;
  }
  return out;
}

std::optional<std::string> ViewPage::Add(std::span<const std::uint8_t> bytes, const std::string& file,
                                         const RecordPlace& place) {
  if (records_ >= kPageRecordsMost) return "more records than a page holds (10000): view fewer files, or cut the log";
  const std::size_t before = recordsJson_.size();
  std::string json;
  AppendRecordJson(json, DecodeRecord(bytes), place, {{"bytes", Hex(bytes)}, {"file", file}}, kJsonLine);
  recordsJson_ += ScriptSafe(std::move(json));
  recordsJson_ += ',';
  if (recordsJson_.size() > kPageDataMost) {
    recordsJson_.resize(before);
    return "record " + std::to_string(place.index) +
           " would take the page's data past 128 MiB, more than a browser opens in good time: view fewer records";
  }
  ++records_;
  return std::nullopt;
}

std::string ViewPage::Text() const {
  // The host character of each EBCDIC code, as the text's dumps show them.
  const nlohmann::json ebcdic(support::EbcdicTable);
  std::string page = kViewPageHtml;
  Replace(page, kCssMark, kViewPageCss);
  Replace(page, kJsMark, kViewPageJs);
  const std::size_t mark = page.find(kDataMark);
  const std::string after = mark == std::string::npos ? "" : page.substr(mark + kDataMark.size());
  page.resize(std::min(mark, page.size()));
  // The document's members in the order of their names, as every JSON the tool prints;
  // the records are made safe as they were added.
  page += "{\"ebcdic\":" + JsonLine(ebcdic) + ",\"form\":\"view\",\"inputs\":" + ScriptSafe(JsonLine(inputs_)) +
          ",\"records\":[";
  page.append(recordsJson_, 0, recordsJson_.empty() ? 0 : recordsJson_.size() - 1);
  page += "],\"schema_version\":" + std::to_string(kSchemaVersion) +
          ",\"work_area\":" + ScriptSafe(JsonLine(WorkAreaJson())) + "}";
  page += after;
  return page;
}

int View(const ViewCommandOptions& o) {
  if (IsStandardOutput(o.output) && ::isatty(STDOUT_FILENO)) {
    Tell({"standard output", "is a terminal: the page goes to a file or a pipe (--output PAGE.html)"});
    return kExitBadInput;
  }
  // Standard input is read once: named again, it would be read as empty.
  if (std::count_if(o.files.begin(), o.files.end(), [](const std::string& f) { return IsStandardStream(f); }) > 1) {
    Tell({InputName("-"), "is named more than once: it can be read only once"});
    return kExitBadInput;
  }
  std::vector<CommandPath> paths;
  for (const std::string& file : o.files) paths.push_back({"FILE", file, false});
  paths.push_back({"--output", o.output, true});
  if (const auto twice = SameFileTwice(paths)) {
    Tell(*twice);
    return kExitBadInput;
  }
  ViewPage page;
  std::vector<Problem> cuts;
  for (const std::string& file : o.files) {
    try {
      if (const auto cut = AddFile(page, file)) cuts.push_back({InputName(file), "cut short: " + *cut});
    } catch (const InputError& e) {
      Tell(e.In(file));
      return kExitBadInput;
    }
  }
  if (const auto failure = WritePage(o.output, page)) {
    Tell(*failure);
    return kExitNotDone;
  }
  for (const Problem& cut : cuts) Tell(cut);
  return cuts.empty() ? kExitDone : kExitNotDone;
}

std::optional<Problem> WriteRunPage(OutputFile& path, const std::vector<std::vector<std::uint8_t>>& records,
                                    const std::string& file) {
  ViewPage page;
  std::uint64_t index = 0;
  for (const auto& bytes : records)
    if (auto full = page.Add(bytes, file, {++index, std::nullopt}))
      return Problem{path.Name(), "not written: " + *full};
  page.AddInput({{"file", file}, {"input", "run"}, {"version", nullptr}, {"records", index}, {"cut_short", nullptr}});
  return WritePage(path, page);
}

}  // namespace cli
