#include "cli/log_decode.h"

#include <cstdint>
#include <optional>

#include "cli/commands.h"
#include "cli/decoder.h"
#include "cli/record_log.h"
#include "cli/render.h"

namespace cli {

namespace {

class FileSource : public ByteSource {
 public:
  explicit FileSource(InputFile& in) : in_(in) {}
  std::size_t Read(std::uint8_t* to, std::size_t n) override { return in_.Read(to, n); }

 private:
  InputFile& in_;
};

// What the first pass found: how many whole records, and how the log ends.
struct LogShape {
  std::uint32_t version = 0;
  std::uint64_t records = 0;
  std::optional<std::string> cutShort;
};

void Rewind(InputFile& in) {
  if (!in.Rewind())
    throw InputError("", "a record log is read twice, to count its records before it shows them: give it as a file, "
                         "not a pipe");
}

LogShape Measure(InputFile& in) {
  Rewind(in);
  FileSource source(in);
  LogReader reader(source);
  std::string error;
  if (!reader.Begin(error)) throw InputError("", error);
  while (reader.Next()) {
  }
  return {reader.Version(), reader.Records(), reader.CutShort()};
}

std::string Dump(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// JsonText of a value that stands `depth` levels deep in a document printed with an
// indent of 2, as the JSON library would print it there.
std::string Nested(const nlohmann::json& j, int depth) {
  const std::string text = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\n') out += indent;  // strings carry their newlines escaped, so every one is the layout's
  }
  return out;
}

// Prints the log as one JSON object with its keys in the library's order (sorted), the
// records streamed between "form" and "sound".
class JsonLog {
 public:
  JsonLog(Console& out, const std::string& file, const LogShape& shape) : out_(out), shape_(shape) {
    Put("{\n  \"cut_short\": " + (shape.cutShort ? Dump(*shape.cutShort) : "null") + ",\n  \"file\": " + Dump(file) +
        ",\n  \"form\": \"log\",\n  \"records\": [");
  }
  void Record(const cli::Record& record, std::uint64_t index, std::uint64_t offset) {
    nlohmann::json j = RecordJson(record);
    j["index"] = index;
    j["log_offset"] = offset;
    Put(std::string(any_ ? "," : "") + "\n    " + Nested(j, 2));
    any_ = true;
  }
  void End(bool sound) {
    Put(std::string(any_ ? "\n  ]" : "]") + ",\n  \"sound\": " + (sound ? "true" : "false") +
        ",\n  \"version\": " + std::to_string(shape_.version) + "\n}\n");
  }

 private:
  void Put(const std::string& s) { out_.Print(s); }
  Console& out_;
  const LogShape& shape_;
  bool any_ = false;
};

std::string Heading(const LogShape& shape) {
  return "record log: version " + std::to_string(shape.version) + ", " + std::to_string(shape.records) +
         " whole record" + (shape.records == 1 ? "" : "s") + "\n";
}

}  // namespace

int DecodeLogFile(InputFile& in, const std::string& file, const LogDecodeOptions& o, Console& out) {
  const LogShape shape = Measure(in);
  Rewind(in);
  FileSource source(in);
  LogReader reader(source);
  std::string error;
  if (!reader.Begin(error)) throw InputError("", "changed while it was read: " + error);

  std::optional<JsonLog> json;
  if (o.json) {
    json.emplace(out, file, shape);
  } else {
    out.Print(Heading(shape));
  }
  bool sound = !shape.cutShort;
  // Only the records the first pass counted: what a run appends meanwhile is not shown.
  while (reader.Records() < shape.records) {
    const LogRecord* r = reader.Next();
    if (!r) break;
    const Record record = DecodeRecord(r->bytes);
    sound = sound && record.Sound();
    if (json) {
      json->Record(record, reader.Records(), r->offset);
    } else {
      out.Print("\n" + RecordText(record, o.brief,
                                   "record " + std::to_string(reader.Records()) + " (log offset " +
                                       std::to_string(r->offset) + ")"));
    }
  }
  const bool whole = reader.Records() == shape.records;
  if (json) {
    json->End(sound && whole);
  } else if (shape.cutShort) {
    out.Print("\n!! log cut short: " + *shape.cutShort + "; decoded up to its last whole record (" +
              std::to_string(shape.records) + ")\n");
  }
  if (!whole) {
    std::fprintf(stderr, "qordd: %s: changed while it was read: %llu of its %llu records were there the second time\n",
                 file.c_str(), static_cast<unsigned long long>(reader.Records()),
                 static_cast<unsigned long long>(shape.records));
    return kExitNotDone;
  }
  return sound ? kExitDone : kExitNotDone;
}

}  // namespace cli
