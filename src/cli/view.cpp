// `qordd view` and the page it writes: the page's files with the data put in.
#include "cli/view.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
    const std::string text = ReadAll(in, kRecordLimit, std::string(magic, magic + got));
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

std::span<const std::uint8_t> BytesOf(std::string_view text) {
  return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// 0, or the errno of the first write that failed.
int WriteAllAt(int fd, std::string_view text, std::uint64_t at) {
  while (!text.empty()) {
    const ssize_t n = ::pwrite(fd, text.data(), text.size(), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    text.remove_prefix(static_cast<std::size_t>(n));
    at += static_cast<std::uint64_t>(n);
  }
  return 0;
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

ViewPage::~ViewPage() {
  if (spool_ >= 0) ::close(spool_);
}

std::optional<std::string> ViewPage::Add(std::span<const std::uint8_t> bytes, const std::string& file,
                                         const RecordPlace& place) {
  if (!spoolFailure_.empty()) return std::nullopt;
  if (records_ >= kPageRecordsMost) return "more records than a page holds (10000): view fewer files, or cut the log";
  std::string json;
  AppendRecordJson(json, DecodeRecord(bytes), place, {{"bytes", Hex(bytes)}, {"file", file}}, kJsonLine);
  json = ScriptSafe(std::move(json));
  json += ',';
  if (spooled_ + json.size() > kPageDataMost)
    return "record " + std::to_string(place.index) +
           " would take the page's data past 128 MiB, more than a browser opens in good time: view fewer records";
  // The first records' objects are kept in memory, the rest in a temporary file, so that
  // a small page costs no file and a large one the memory of one record and this much.
  if (spool_ < 0 && held_.size() + json.size() <= kPageHeldMost) {
    held_ += json;
  } else {
    // The page's data kept aside cannot be written: the page will not be either, which
    // its Write tells as it tells any failed write of it.
    if (spool_ < 0) {
      if ((spool_ = UnlinkedTemporaryFile(spoolFailure_)) < 0) return std::nullopt;
      if (const int e = WriteAllAt(spool_, held_, 0)) {
        spoolFailure_ = std::strerror(e);
        return std::nullopt;
      }
      std::string().swap(held_);
    }
    if (const int e = WriteAllAt(spool_, json, spooled_)) {
      spoolFailure_ = std::strerror(e);
      return std::nullopt;
    }
  }
  spooled_ += json.size();
  ++records_;
  return std::nullopt;
}

int ViewPage::Emit(const std::function<int(std::span<const std::uint8_t>)>& put) const {
  // What every page holds around its records, made once: the page's files, the host
  // character of each EBCDIC code (as the text's dumps show them) and the work area's map.
  struct Frame {
    std::string before, after;
  };
  static const Frame frame = [] {
    Frame f;
    std::string page = kViewPageHtml;
    Replace(page, kCssMark, kViewPageCss);
    Replace(page, kJsMark, kViewPageJs);
    const std::size_t mark = page.find(kDataMark);
    f.after = mark == std::string::npos ? "" : page.substr(mark + kDataMark.size());
    page.resize(std::min(mark, page.size()));
    f.before = page + "{\"ebcdic\":" + JsonLine(nlohmann::json(support::EbcdicTable)) +
               ",\"form\":\"view\",\"inputs\":";
    f.after = "],\"schema_version\":" + std::to_string(kSchemaVersion) +
              ",\"work_area\":" + ScriptSafe(JsonLine(WorkAreaJson())) + "}" + f.after;
    return f;
  }();
  // The document's members in the order of their names, as every JSON the tool prints;
  // the records were made safe as they were added.
  const std::string& tail = frame.after;
  if (const int e = put(BytesOf(frame.before))) return e;
  if (const int e = put(BytesOf(ScriptSafe(JsonLine(inputs_)) + ",\"records\":["))) return e;
  // The records' objects, without the last comma: from memory, or read back a piece at
  // a time.
  const std::uint64_t records = spooled_ == 0 ? 0 : spooled_ - 1;
  if (spool_ < 0) {
    if (const int e = put(BytesOf(std::string_view(held_).substr(0, static_cast<std::size_t>(records))))) return e;
    return put(BytesOf(tail));
  }
  std::vector<std::uint8_t> piece(std::size_t{1} << 16);
  for (std::uint64_t at = 0; at < records;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), records - at));
    const ssize_t got = ::pread(spool_, piece.data(), want, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got < 0 ? errno : EIO;
    if (const int e = put(std::span(piece.data(), static_cast<std::size_t>(got)))) return e;
    at += static_cast<std::uint64_t>(got);
  }
  return put(BytesOf(tail));
}

std::optional<Problem> ViewPage::Write(OutputFile& file) const {
  if (!spoolFailure_.empty()) {
    file.Discard();
    return Problem{file.Name(), "cannot be written: " + spoolFailure_};
  }
  int e = Emit([&file](std::span<const std::uint8_t> bytes) { return file.Write(bytes); });
  if (e == 0) e = file.Commit();
  file.Discard();
  if (e == 0) return std::nullopt;
  return Problem{file.Name(), std::string("cannot be written: ") + std::strerror(e)};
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
  OutputFile out;
  if (const auto refused = out.Open(o.output, OutputFile::Kind::kWhole)) {
    Tell(*refused);
    return kExitNotDone;
  }
  if (const auto failure = page.Write(out)) {
    Tell(*failure);
    return kExitNotDone;
  }
  for (const Problem& cut : cuts) Tell(cut);
  return cuts.empty() ? kExitDone : kExitNotDone;
}

std::optional<Problem> RunPage::Add(std::span<const std::uint8_t> bytes, std::uint64_t index) {
  if (!page_) return std::nullopt;
  const auto full = page_->Add(bytes, file_, {index, std::nullopt});
  if (!full) {
    ++records_;
    return std::nullopt;
  }
  page_.reset();  // and its data with it
  givenUp_ = Problem{out_.Name(), "not written: " + *full};
  return Problem{out_.Name(), "no page will be written: " + *full};
}

std::optional<Problem> RunPage::Write() {
  if (!page_) {
    out_.Discard();
    return givenUp_;
  }
  page_->AddInput(
      {{"file", file_}, {"input", "run"}, {"version", nullptr}, {"records", records_}, {"cut_short", nullptr}});
  return page_->Write(out_);
}

}  // namespace cli
