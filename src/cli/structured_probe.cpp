#include "cli/structured_probe.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace cli {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kSegmentSize = 65536;
constexpr std::size_t kQualifierDataReach = 45;  // the builder reads qualifier data only with 45 bytes readable

void Put8(Bytes& b, std::uint32_t v) { b.push_back(static_cast<std::uint8_t>(v)); }
void Put16(Bytes& b, std::uint32_t v) {
  Put8(b, v & 0xFF);
  Put8(b, v >> 8 & 0xFF);
}
void Put16High(Bytes& b, std::uint32_t v) {
  Put8(b, v >> 8 & 0xFF);
  Put8(b, v & 0xFF);
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutText(Bytes& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}

// Objects of the probe, each a run of bytes kept whole within one segment, with
// far pointers from fields of one object to the start of another.
class Layout {
 public:
  using Id = std::size_t;
  static constexpr Id kNone = static_cast<Id>(-1);

  // `from` is the path of the field the bytes were made from, for a block too big.
  Id Add(Bytes bytes, std::string from) {
    objects_.push_back({std::move(bytes), std::move(from), {}});
    return objects_.size() - 1;
  }
  // A null far pointer in an object's bytes that will point to `target`.
  void PointAt(Id from, std::size_t at, Id target) {
    if (target != kNone) objects_[from].pointers.push_back({at, target});
  }
  Bytes& BytesOf(Id id) { return objects_[id].bytes; }

  ProbeLayout Finish(Id probeBlock) {
    ProbeLayout out;
    std::vector<ProbeLayout::Place> places(objects_.size());
    for (Id id = 0; id < objects_.size(); ++id) {
      const Bytes& b = objects_[id].bytes;
      if (b.size() > kSegmentSize)
        throw InputError(objects_[id].from, "its block is " + std::to_string(b.size()) +
                                                " bytes, more than a segment holds (65536)");
      if (out.segments.empty() || out.segments.back().size() + b.size() > kSegmentSize) out.segments.emplace_back();
      places[id] = {out.segments.size() - 1, static_cast<std::uint16_t>(out.segments.back().size())};
      out.segments.back().insert(out.segments.back().end(), b.begin(), b.end());
    }
    for (Id id = 0; id < objects_.size(); ++id)
      for (const auto& [at, target] : objects_[id].pointers)
        out.pointers.push_back(
            {{places[id].segment, static_cast<std::uint16_t>(places[id].offset + at)}, places[target]});
    out.probeBlock = places[probeBlock];
    return out;
  }

 private:
  struct Object {
    Bytes bytes;
    std::string from;
    std::vector<std::pair<std::size_t, Id>> pointers;
  };
  std::vector<Object> objects_;
};

Layout::Id TextObject(Layout& l, const Node& text) {
  Bytes b;
  PutText(b, text.Text());
  return l.Add(std::move(b), text.Path());
}

// Two letters for an eye-catcher: the block's own unless the file overrides it.
std::string EyeCatcher(const Node& block, const char* standard) {
  const auto e = block.Field("eyecatcher");
  if (!e) return standard;
  const std::string s = e->Text();
  if (s.size() != 2) e->Fail("an eye-catcher is two characters");
  return s;
}

Layout::Id Product(Layout& l, const Node& n) {
  n.ExpectObject({"text", "texts", "character", "eyecatcher"});
  Bytes b;
  if (n.Has("text") == n.Has("texts")) n.Fail("give either \"text\" (short form, PX) or \"texts\" (long form, PI)");
  if (const auto text = n.Field("text")) {
    if (n.Has("character")) n.Required("character").Fail("only the long form (\"texts\") has a character");
    const std::string e = EyeCatcher(n, "PX");
    b.assign(e.begin(), e.end());
    PutText(b, text->Text());
    return l.Add(std::move(b), n.Path());
  }
  const std::string e = EyeCatcher(n, "PI");
  b.assign(e.begin(), e.end());
  static constexpr std::size_t kWidths[] = {10, 5, 9, 9, 9};
  const auto texts = n.Required("texts").Elements(5);
  if (texts.size() != 5) n.Required("texts").Fail("the long form has five texts");
  for (std::size_t i = 0; i < 5; ++i) {
    const std::string s = texts[i].Text();
    if (s.size() >= kWidths[i])
      texts[i].Fail(std::to_string(s.size()) + " characters do not fit the " + std::to_string(kWidths[i]) +
                    "-byte slot with its NUL (at most " + std::to_string(kWidths[i] - 1) + ")");
    b.insert(b.end(), s.begin(), s.end());
    b.insert(b.end(), kWidths[i] - s.size(), 0);
  }
  std::string c;
  if (const auto ch = n.Field("character")) {
    c = ch->Text();
    if (c.size() > 1) ch->Fail("the identification character is one character (or \"\" for none)");
  }
  Put8(b, c.empty() ? 0 : static_cast<std::uint8_t>(c[0]));
  return l.Add(std::move(b), n.Path());
}

Layout::Id Message(Layout& l, const Node& n) {
  n.ExpectObject({"text", "number", "inserts", "optional_text", "eyecatcher"});
  Bytes b;
  const std::string e = EyeCatcher(n, "MG");
  b.assign(e.begin(), e.end());
  b.resize(52, 0);
  const Layout::Id block = l.Add(std::move(b), n.Path());
  l.PointAt(block, 2, TextObject(l, n.Required("text")));
  if (const auto number = n.Field("number")) {
    const std::uint32_t v = number->Number(0xFFFF);
    l.BytesOf(block)[6] = static_cast<std::uint8_t>(v & 0xFF);
    l.BytesOf(block)[7] = static_cast<std::uint8_t>(v >> 8);
  }
  if (const auto inserts = n.Field("inserts")) {
    const auto list = inserts->Elements(9);
    l.BytesOf(block)[11] = static_cast<std::uint8_t>(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
      if (!list[i].IsNull()) l.PointAt(block, 12 + 4 * i, TextObject(l, list[i]));
  }
  if (const auto optional = n.Field("optional_text")) l.PointAt(block, 48, TextObject(l, *optional));
  return block;
}

Layout::Id Error(Layout& l, const Node& n) {
  n.ExpectObject({"first", "second", "text", "data", "eyecatcher"});
  Bytes b;
  const std::string e = EyeCatcher(n, "ER");
  b.assign(e.begin(), e.end());
  Put32(b, n.Field("first") ? n.Required("first").Number(0xFFFFFFFF) : 0);
  Put32(b, n.Field("second") ? n.Required("second").Number(0xFFFFFFFF) : 0);
  b.resize(18, 0);
  const Layout::Id block = l.Add(std::move(b), n.Path());
  if (const auto text = n.Field("text")) {
    Bytes sub = {'S', 'S'};
    PutText(sub, text->Text());
    l.PointAt(block, 10, l.Add(std::move(sub), text->Path()));
  }
  Bytes counted;
  const Bytes data = n.Field("data") ? n.Required("data").Hex() : Bytes{};
  // The counted area, its 16-bit count first, lies in one 64 KB segment.
  if (data.size() > kSegmentSize - 2)
    n.Required("data").Fail(std::to_string(data.size()) + " bytes, at most 65534: with their 2-byte count they fill one segment");
  Put16(counted, static_cast<std::uint32_t>(data.size()));
  counted.insert(counted.end(), data.begin(), data.end());
  l.PointAt(block, 14, l.Add(std::move(counted), ChildPath(n.Path(), "data")));
  return block;
}

Layout::Id Data(Layout& l, const Node& n) {
  n.ExpectObject({"type", "name", "items", "eyecatcher"});
  Bytes b;
  const std::string e = EyeCatcher(n, "DS");
  b.assign(e.begin(), e.end());
  std::string type = "R";
  if (const auto t = n.Field("type")) {
    type = t->Text();
    if (type.size() != 1) t->Fail("the type is one letter (A, R or C)");
  }
  Put8(b, static_cast<std::uint8_t>(type[0]));
  Put32(b, 0);  // name
  const auto items = n.Field("items") ? n.Required("items").Elements(4000) : std::vector<Node>{};
  Put16(b, static_cast<std::uint32_t>(items.size()));
  b.resize(9 + 14 * items.size(), 0);
  const Layout::Id block = l.Add(std::move(b), n.Path());
  if (const auto name = n.Field("name")) l.PointAt(block, 3, TextObject(l, *name));
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Node& item = items[i];
    item.ExpectObject({"name", "text", "bytes"});
    const std::size_t at = 9 + 14 * i;
    if (const auto name = item.Field("name")) {
      l.BytesOf(block)[at] = 1;
      l.PointAt(block, at + 1, TextObject(l, *name));
    }
    if (item.Has("text") == item.Has("bytes")) item.Fail("give either \"text\" or \"bytes\"");
    if (const auto text = item.Field("text")) {
      l.BytesOf(block)[at + 5] = 1;
      l.PointAt(block, at + 6, TextObject(l, *text));
    } else {
      const Node bytes = item.Required("bytes");
      Bytes data = bytes.Hex();
      const auto length = static_cast<std::uint32_t>(data.size());
      for (int k = 0; k < 4; ++k) l.BytesOf(block)[at + 10 + k] = static_cast<std::uint8_t>(length >> (8 * k));
      if (!data.empty()) l.PointAt(block, at + 6, l.Add(std::move(data), bytes.Path()));
    }
  }
  return block;
}

std::uint8_t CauseKind(const Node& n) {
  static const std::map<std::string, std::uint8_t> kKinds = {{"failure", 0}, {"user", 1}, {"install", 2}};
  if (n.Json().is_string()) {
    const std::string s = n.Json().get<std::string>();
    if (const auto it = kKinds.find(s); it != kKinds.end()) return it->second;
    if (s.empty() || !std::isdigit(static_cast<unsigned char>(s[0])))
      n.Fail(n.Describe() + " is not a cause kind (failure, user, install, or a number)");
  }
  return static_cast<std::uint8_t>(n.Number(0xFF));
}

Layout::Id Qualifiers(Layout& l, const std::vector<Node>& list, const std::string& where) {
  Bytes records;
  std::vector<Layout::Id> data;
  for (const Node& q : list) {
    q.ExpectObject({"id", "text", "bytes"});
    Put8(records, q.Required("id").Number(0xFF));
    if (q.Has("text") == q.Has("bytes")) q.Fail("give either \"text\" or \"bytes\"");
    Bytes d;
    if (const auto text = q.Field("text")) {
      Put8(records, 1);
      PutText(d, text->Text());
    } else {
      const Bytes bytes = q.Required("bytes").Hex();
      if (bytes.size() > 255) q.Required("bytes").Fail("at most 255 bytes: the length is one byte");
      Put8(records, 0);
      Put8(d, static_cast<std::uint32_t>(bytes.size()));
      d.insert(d.end(), bytes.begin(), bytes.end());
    }
    Put32(records, 0);
    if (d.size() < kQualifierDataReach) d.resize(kQualifierDataReach, 0);
    data.push_back(l.Add(std::move(d), q.Path()));
  }
  const Layout::Id id = l.Add(std::move(records), where);
  for (std::size_t i = 0; i < data.size(); ++i) l.PointAt(id, 6 * i + 2, data[i]);
  return id;
}

void CodePoints(Bytes& b, const std::optional<Node>& n, std::size_t countAt) {
  const auto list = n ? n->Elements(5) : std::vector<Node>{};
  b[countAt] = static_cast<std::uint8_t>(list.size());
  Bytes points;
  for (const Node& p : list) Put16High(points, p.Number(0xFFFF));
  std::copy(points.begin(), points.end(), b.begin() + static_cast<std::ptrdiff_t>(countAt + 1));
}

Layout::Id CauseRecord(Layout& l, const Node& n) {
  n.ExpectObject({"kind", "first", "second", "qualifiers"});
  Bytes b(28, 0);
  b[0] = n.Field("kind") ? CauseKind(n.Required("kind")) : 0;
  CodePoints(b, n.Field("first"), 1);
  CodePoints(b, n.Field("second"), 12);
  const auto qualifiers = n.Field("qualifiers") ? n.Required("qualifiers").Elements(30) : std::vector<Node>{};
  b[23] = static_cast<std::uint8_t>(qualifiers.size());
  const Layout::Id record = l.Add(std::move(b), n.Path());
  if (!qualifiers.empty()) l.PointAt(record, 24, Qualifiers(l, qualifiers, n.Required("qualifiers").Path()));
  return record;
}

Layout::Id Alert(Layout& l, const Node& n) {
  n.ExpectObject({"form", "type", "description", "probable_causes", "subvectors", "causes", "eyecatcher"});
  std::string form = "GA";
  if (const auto f = n.Field("form")) {
    form = f->Text();
    if (form != "GA" && form != "IN" && form != "AP") f->Fail(f->Describe() + " is not an alert form (GA, IN or AP)");
  }
  Bytes b;
  const std::string e = n.Has("eyecatcher") ? EyeCatcher(n, "GA") : form;
  b.assign(e.begin(), e.end());
  Put8(b, n.Field("type") ? n.Required("type").Number(0xFF) : 0);
  Put16(b, n.Field("description") ? n.Required("description").Number(0xFFFF) : 0);
  const auto causes = n.Field("probable_causes") ? n.Required("probable_causes").Elements(5) : std::vector<Node>{};
  Put8(b, static_cast<std::uint32_t>(causes.size()));
  for (std::size_t i = 0; i < 5; ++i) Put16(b, i < causes.size() ? causes[i].Number(0xFFFF) : 0);
  const auto records = n.Field("causes") ? n.Required("causes").Elements(3) : std::vector<Node>{};
  Put8(b, static_cast<std::uint32_t>(records.size()));
  b.resize(25, 0);
  const Layout::Id block = l.Add(std::move(b), n.Path());
  if (!records.empty()) {
    const Layout::Id array = l.Add(Bytes(4 * records.size(), 0), n.Required("causes").Path());
    l.PointAt(block, 17, array);
    for (std::size_t i = 0; i < records.size(); ++i) l.PointAt(array, 4 * i, CauseRecord(l, records[i]));
  }
  if (const auto subvectors = n.Field("subvectors")) {
    Bytes data;
    for (const Node& s : subvectors->Elements(1000)) {
      s.ExpectObject({"key", "data", "bytes"});
      if (const auto raw = s.Field("bytes")) {
        if (s.Has("key") || s.Has("data")) s.Fail("\"bytes\" gives the whole subvector; \"key\" and \"data\" go without it");
        const Bytes whole = raw->Hex();
        data.insert(data.end(), whole.begin(), whole.end());
        continue;
      }
      const std::uint32_t key = s.Required("key").Number(0xFF);
      const Bytes body = s.Field("data") ? s.Required("data").Hex() : Bytes{};
      if (body.size() > 253) s.Required("data").Fail("at most 253 bytes: a subvector, with its length and key, is at most 255");
      Put8(data, static_cast<std::uint32_t>(body.size() + 2));
      Put8(data, key);
      data.insert(data.end(), body.begin(), body.end());
    }
    Put8(data, 0);  // a zero length byte ends the subvectors
    l.PointAt(block, 21, l.Add(std::move(data), subvectors->Path()));
  }
  return block;
}

}  // namespace

ProbeLayout LayOut(const Node& n);

std::vector<std::vector<std::uint8_t>> ProbeLayout::Resolve(std::span<const std::uint16_t> selectors) const {
  std::vector<std::vector<std::uint8_t>> out = segments;
  for (const Pointer& p : pointers) {
    std::uint8_t* at = out[p.at.segment].data() + p.at.offset;
    const std::uint16_t selector = selectors[p.target.segment];
    at[0] = static_cast<std::uint8_t>(p.target.offset & 0xFF);
    at[1] = static_cast<std::uint8_t>(p.target.offset >> 8);
    at[2] = static_cast<std::uint8_t>(selector & 0xFF);
    at[3] = static_cast<std::uint8_t>(selector >> 8);
  }
  return out;
}

ProbeLayout ParseStructuredProbe(const Node& n) {
  n.ExpectObject({"function", "number", "text", "product", "message", "error", "alert", "data"});
  return LayOut(n);
}

ProbeLayout LayOut(const Node& n) {
  Layout l;
  const Layout::Id block = l.Add(Bytes(24, 0), n.Path());
  // Blocks follow their probe block in the order the formatter reads them.
  l.PointAt(block, 20, Product(l, n.Required("product")));
  l.PointAt(block, 16, TextObject(l, n.Required("text")));
  if (const auto m = n.Field("message")) l.PointAt(block, 4, Message(l, *m));
  if (const auto e = n.Field("error")) l.PointAt(block, 12, Error(l, *e));
  if (const auto a = n.Field("alert")) l.PointAt(block, 0, Alert(l, *a));
  if (const auto d = n.Field("data")) l.PointAt(block, 8, Data(l, *d));
  ProbeLayout out = l.Finish(block);
  if (const auto f = n.Field("function")) out.function = static_cast<std::uint16_t>(f->Number(0xFFFF));
  if (const auto number = n.Field("number")) out.number = number->Number(0xFFFFFFFF);
  return out;
}

ProbeImage StructuredImage(const Node& root) {
  root.ExpectObject({"function", "number", "text", "product", "message", "error", "alert", "data", "clock", "read"});
  const ProbeLayout layout = LayOut(root);
  ProbeImage image;
  if (const auto clock = root.Field("clock")) image.clock = clock->Clock();
  image.readCount = ParseRead(root.Field("read"));
  std::vector<std::uint16_t> selectors;
  for (std::size_t i = 0; i < layout.segments.size(); ++i)
    selectors.push_back(static_cast<std::uint16_t>(kFirstCallerSelector + 8 * i));
  const auto bytes = layout.Resolve(selectors);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    SegmentImage s;
    s.selector = selectors[i];
    s.limit = static_cast<std::uint16_t>(bytes[i].size() - 1);
    s.data = bytes[i];
    image.segments.push_back(std::move(s));
  }
  image.function = layout.function;
  image.number = layout.number;
  image.probe = {layout.probeBlock.offset, selectors[layout.probeBlock.segment]};
  return image;
}

}  // namespace cli
