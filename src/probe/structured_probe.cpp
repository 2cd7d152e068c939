/*
 * Lays out a probe given by field names as the binary blocks of the report entry, joined by far
 * pointers. LayOut makes the probe block, and one function per block kind adds its objects to a
 * shared Layout and returns their ids. Layout::Finish then packs the objects into segments and
 * turns ids into places. Real selectors come in only with ProbeLayout::Resolve, so a layout is
 * independent of where its segments end up. StructuredImage goes all the way to a ProbeImage,
 * while ParseStructuredProbe stops at the layout.
 */
#include "probe/structured_probe.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <limits>
#include <map>

#include "qordd/qordd.h"
#include "support/byte_order.h"

namespace cli {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Offsets are 16 bits wide, so a segment holds offsets 0 to 0xFFFF.
constexpr std::uint32_t kSegmentSize = 65536;
constexpr std::size_t kFarPtr = sizeof(qordd_far_ptr);

void Put8(Bytes& b, std::uint32_t v) { b.push_back(static_cast<std::uint8_t>(v)); }
// The NUL is what ends a text for its reader, so even an empty text takes one byte.
void PutText(Bytes& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}

// A block of the declared size, its fields set at their declared offsets.
Bytes Block(std::size_t size) { return Bytes(size, 0); }
// Only the low byte of the value is kept, so callers bound it first; at() throws rather than write
// outside the block.
void Set8(Bytes& b, std::size_t at, std::uint32_t v) { b.at(at) = static_cast<std::uint8_t>(v); }
// By default 0x1234 is stored as 34 12; CodePoints asks for the other order.
void Set16(Bytes& b, std::size_t at, std::uint32_t v, support::ByteOrder order = support::kLowFirst) {
  support::Store16(b, at, static_cast<std::uint16_t>(v), order);
}
void Set32(Bytes& b, std::size_t at, std::uint32_t v) { support::Store32(b, at, v); }

// Objects of the probe, each a run of bytes kept whole within one segment, with
// far pointers from fields of one object to the start of another.
class Layout {
 public:
  using Id = std::size_t;
  // The largest index value, which no object reaches; PointAt takes it as no target and leaves the
  // pointer null.
  static constexpr Id kNone = static_cast<Id>(-1);

  // `from` is the path of the field the bytes were made from, for a block too big.
  Id Add(Bytes bytes, std::string from) {
    // An id is an index into objects_, and nothing is ever removed, so ids stay valid while the
    // vector grows.
    objects_.push_back({std::move(bytes), std::move(from), {}});
    return objects_.size() - 1;
  }
  // A null far pointer in an object's bytes that will point to `target`.
  void PointAt(Id from, std::size_t at, Id target) {
    // Only the link is noted; the bytes stay zero until Resolve writes the pointer.
    if (target != kNone) objects_[from].pointers.push_back({at, target});
  }
  // The reference does not outlast the next Add, which may move the objects, so callers fetch it
  // again by id for each write.
  Bytes& BytesOf(Id id) { return objects_[id].bytes; }

  // Works in two passes: blocks usually come before the objects they point to, so every object
  // needs its place before any pointer can be given a target.
  ProbeLayout Finish(Id probeBlock) {
    ProbeLayout out;
    std::vector<ProbeLayout::Place> places(objects_.size());
    for (Id id = 0; id < objects_.size(); ++id) {
      const Bytes& b = objects_[id].bytes;
      if (b.size() > kSegmentSize)
        throw InputError(objects_[id].from,
                         "its block is " + std::to_string(b.size()) + " bytes, more than a segment holds (65536)");
      // An object that does not fit in what is left opens a new segment, so none is ever split.
      // With 65000 bytes used, an object of 600 would make 65600 and goes to offset 0 of the next
      // segment; one of 536 fills the segment exactly. Earlier segments are not tried again.
      if (out.segments.empty() || out.segments.back().size() + b.size() > kSegmentSize) out.segments.emplace_back();
      // The offset is the segment's size before the bytes go in. Each object has at least one byte
      // and fits, so the offset is at most 65535; an empty object after a full segment would break
      // this, which is why callers add none.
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
  // Each pointer is an offset within this object's bytes and the id of the object it leads to.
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
  // Marked copies the whole string to the start of the block, so a longer one would run into the
  // fields behind it.
  if (s.size() != QORDD_EYE_CATCHER_SIZE) e->Fail("an eye-catcher is two characters");
  return s;
}

// A block of `size` bytes that begins with its eye-catcher.
Bytes Marked(std::size_t size, const std::string& eyeCatcher) {
  // The rest of the block stays zero, so fields nobody sets read as zero and pointers as null. The
  // size must cover the eye-catcher, as the copy does not check it.
  Bytes b = Block(size);
  std::copy(eyeCatcher.begin(), eyeCatcher.end(), b.begin());
  return b;
}

Layout::Id ShortProduct(Layout& l, const Node& n, const Node& text) {
  // Product accepts the field names of both forms together, so the short form has to turn this one
  // away itself.
  if (n.Has("character")) n.Required("character").Fail("only the long form (\"texts\") has a character");
  // The block is made only as long as the offset of its text, so the text appended next lands
  // exactly in its field.
  Bytes b = Marked(QORDD_PRODUCT_ID_SHORT_TEXT, EyeCatcher(n, QORDD_EYE_PRODUCT_ID_SHORT));
  PutText(b, text.Text());
  return l.Add(std::move(b), n.Path());
}

Layout::Id LongProduct(Layout& l, const Node& n) {
  struct Slot {
    std::size_t at, width;
  };
  // Offsets and widths come from the struct itself, so the checks below follow its declaration.
  static constexpr Slot kSlots[] = {{offsetof(qordd_product_id_long, text_1), sizeof(qordd_product_id_long::text_1)},
                                    {offsetof(qordd_product_id_long, text_2), sizeof(qordd_product_id_long::text_2)},
                                    {offsetof(qordd_product_id_long, text_3), sizeof(qordd_product_id_long::text_3)},
                                    {offsetof(qordd_product_id_long, text_4), sizeof(qordd_product_id_long::text_4)},
                                    {offsetof(qordd_product_id_long, text_5), sizeof(qordd_product_id_long::text_5)}};
  Bytes b = Marked(sizeof(qordd_product_id_long), EyeCatcher(n, QORDD_EYE_PRODUCT_ID_LONG));
  const auto texts = n.Required("texts").Elements(std::size(kSlots));
  // Elements has already refused more than five, so this catches a list that is too short.
  if (texts.size() != std::size(kSlots)) n.Required("texts").Fail("the long form has five texts");
  for (std::size_t i = 0; i < std::size(kSlots); ++i) {
    const std::string s = texts[i].Text();
    // One byte of the slot is kept for the NUL, which the zeroed block already holds: a slot of 9
    // bytes would take 8 characters.
    if (s.size() >= kSlots[i].width)
      texts[i].Fail(std::to_string(s.size()) + " characters do not fit the " + std::to_string(kSlots[i].width) +
                    "-byte slot with its NUL (at most " + std::to_string(kSlots[i].width - 1) + ")");
    std::copy(s.begin(), s.end(), b.begin() + static_cast<std::ptrdiff_t>(kSlots[i].at));
  }
  if (const auto ch = n.Field("character")) {
    const std::string c = ch->Text();
    if (c.size() > 1) ch->Fail("the identification character is one character (or \"\" for none)");
    // An empty string leaves the byte zero, the same as leaving the field out.
    if (!c.empty()) Set8(b, offsetof(qordd_product_id_long, character), static_cast<std::uint8_t>(c[0]));
  }
  return l.Add(std::move(b), n.Path());
}

Layout::Id Product(Layout& l, const Node& n) {
  n.ExpectObject({"text", "texts", "character", "eyecatcher"});
  if (n.Has("text") == n.Has("texts")) n.Fail("give either \"text\" (short form, PX) or \"texts\" (long form, PI)");
  if (const auto text = n.Field("text")) return ShortProduct(l, n, *text);
  return LongProduct(l, n);
}

Layout::Id Message(Layout& l, const Node& n) {
  n.ExpectObject({"text", "number", "inserts", "optional_text", "eyecatcher"});
  // The block is added before its texts, so it comes first in the segment; its fields are then set
  // through its id.
  const Layout::Id block = l.Add(Marked(sizeof(qordd_message_block), EyeCatcher(n, QORDD_EYE_MESSAGE)), n.Path());
  // TextObject adds an object while the arguments are evaluated, which is harmless because PointAt
  // takes ids and not references.
  l.PointAt(block, offsetof(qordd_message_block, text), TextObject(l, n.Required("text")));
  if (const auto number = n.Field("number"))
    Set16(l.BytesOf(block), offsetof(qordd_message_block, number), number->Number(0xFFFF));
  if (const auto inserts = n.Field("inserts")) {
    const auto list = inserts->Elements(QORDD_MAX_INSERTS);
    // The count includes null entries: ["a", null, "b"] gives a count of 3 with pointers in slots
    // 0 and 2, and slot 1 stays a null far pointer.
    Set8(l.BytesOf(block), offsetof(qordd_message_block, insert_count), static_cast<std::uint32_t>(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i)
      if (!list[i].IsNull())
        l.PointAt(block, offsetof(qordd_message_block, inserts) + kFarPtr * i, TextObject(l, list[i]));
  }
  if (const auto optional = n.Field("optional_text"))
    l.PointAt(block, offsetof(qordd_message_block, optional_text), TextObject(l, *optional));
  return block;
}

// The error block's counted data: its 16-bit count, then the bytes, in one segment.
Layout::Id CountedData(Layout& l, const Node& n) {
  const Bytes data = n.Field("data") ? n.Required("data").Hex() : Bytes{};
  // This comes to 65534, so the largest data still fits both the segment and its 16-bit count.
  constexpr std::size_t kMost = kSegmentSize - QORDD_COUNTED_DATA_BYTES;
  if (data.size() > kMost)
    n.Required("data").Fail(std::to_string(data.size()) + " bytes, at most " + std::to_string(kMost) +
                            ": with their 2-byte count they fill one segment");
  Bytes counted = Block(QORDD_COUNTED_DATA_BYTES);
  Set16(counted, offsetof(qordd_counted_data, count), static_cast<std::uint32_t>(data.size()));
  counted.insert(counted.end(), data.begin(), data.end());
  // The path is put together by hand because the field may be absent, and the object exists even
  // then.
  return l.Add(std::move(counted), ChildPath(n.Path(), "data"));
}

Layout::Id Error(Layout& l, const Node& n) {
  n.ExpectObject({"first", "second", "text", "data", "eyecatcher"});
  Bytes b = Marked(sizeof(qordd_error_block), EyeCatcher(n, QORDD_EYE_ERROR));
  Set32(b, offsetof(qordd_error_block, first_number), n.Field("first") ? n.Required("first").Number(0xFFFFFFFF) : 0);
  Set32(b, offsetof(qordd_error_block, second_number), n.Field("second") ? n.Required("second").Number(0xFFFFFFFF) : 0);
  const Layout::Id block = l.Add(std::move(b), n.Path());
  if (const auto text = n.Field("text")) {
    // The text sits in a sub-block with an eye-catcher of its own; the file's override applies
    // only to the error block. As with the short product block, it is cut at the text's offset so
    // that PutText continues there.
    Bytes sub = Marked(QORDD_ERROR_TEXT_BLOCK_TEXT, QORDD_EYE_ERROR_TEXT);
    PutText(sub, text->Text());
    l.PointAt(block, offsetof(qordd_error_block, text_block), l.Add(std::move(sub), text->Path()));
  }
  // This pointer is set even when the file gives no data; it then leads to a count of zero.
  l.PointAt(block, offsetof(qordd_error_block, counted_data), CountedData(l, n));
  return block;
}

// Data item i of the data block: its name, and either its text or its bytes.
void DataItem(Layout& l, Layout::Id block, std::size_t i, const Node& item) {
  item.ExpectObject({"name", "text", "bytes"});
  // The items lie directly behind the head of the data block, in the same object, so their
  // pointers are noted against the block's id with this offset added.
  const std::size_t at = QORDD_DATA_BLOCK_ITEMS + sizeof(qordd_data_item) * i;
  if (const auto name = item.Field("name")) {
    // Without a name, the kind byte stays zero and the name pointer null.
    Set8(l.BytesOf(block), at + offsetof(qordd_data_item, name_kind), QORDD_NAME_KIND_NAMED);
    l.PointAt(block, at + offsetof(qordd_data_item, name), TextObject(l, *name));
  }
  if (item.Has("text") == item.Has("bytes")) item.Fail("give either \"text\" or \"bytes\"");
  if (const auto text = item.Field("text")) {
    Set8(l.BytesOf(block), at + offsetof(qordd_data_item, data_kind), QORDD_DATA_KIND_TEXT);
    // The length field stays zero for a text, which its NUL ends.
    l.PointAt(block, at + offsetof(qordd_data_item, data), TextObject(l, *text));
    return;
  }
  const Node bytes = item.Required("bytes");
  Bytes data = bytes.Hex();
  Set32(l.BytesOf(block), at + offsetof(qordd_data_item, length), static_cast<std::uint32_t>(data.size()));
  // Empty bytes give length zero and a null pointer, and keep an empty object out of the layout.
  if (!data.empty()) l.PointAt(block, at + offsetof(qordd_data_item, data), l.Add(std::move(data), bytes.Path()));
}

Layout::Id Data(Layout& l, const Node& n) {
  n.ExpectObject({"type", "name", "items", "eyecatcher"});
  std::string type(1, QORDD_DATA_TYPE_R);
  if (const auto t = n.Field("type")) {
    type = t->Text();
    if (type.size() != 1) t->Fail("the type is one letter (A, R or C)");
  }
  // More items than the driver formats may be given, to see what it makes of them.
  const auto items = n.Field("items") ? n.Required("items").Elements(4000) : std::vector<Node>{};
  // The block gets its full size before it is added, since DataItem only fills in items already
  // there and does not extend it.
  Bytes b = Marked(QORDD_DATA_BLOCK_ITEMS + sizeof(qordd_data_item) * items.size(), EyeCatcher(n, QORDD_EYE_DATA));
  Set8(b, offsetof(qordd_data_block, type), static_cast<std::uint8_t>(type[0]));
  Set16(b, offsetof(qordd_data_block, item_count), static_cast<std::uint32_t>(items.size()));
  const Layout::Id block = l.Add(std::move(b), n.Path());
  if (const auto name = n.Field("name")) l.PointAt(block, offsetof(qordd_data_block, name), TextObject(l, *name));
  // The block must be in the layout by now, because each item adds objects and needs the block's
  // id to point from.
  for (std::size_t i = 0; i < items.size(); ++i) DataItem(l, block, i, items[i]);
  return block;
}

std::uint8_t CauseKind(const Node& n) {
  static const std::map<std::string, std::uint8_t> kKinds = {
      {"failure", QORDD_CAUSE_FAILURE}, {"user", QORDD_CAUSE_USER}, {"install", QORDD_CAUSE_INSTALL}};
  if (n.Json().is_string()) {
    const std::string s = n.Json().get<std::string>();
    if (const auto it = kKinds.find(s); it != kKinds.end()) return it->second;
    // A string that begins with a digit, such as "0x10", is not a name and goes on to Number
    // below. The cast matters: isdigit is undefined for a negative char.
    if (s.empty() || !std::isdigit(static_cast<unsigned char>(s[0])))
      n.Fail(n.Describe() + " is not a cause kind (failure, user, install, or a number)");
  }
  return static_cast<std::uint8_t>(n.Number(0xFF));
}

// A qualifier's data, padded to the bytes the builder needs readable there.
Bytes QualifierData(const Node& q, std::uint8_t& type) {
  if (q.Has("text") == q.Has("bytes")) q.Fail("give either \"text\" or \"bytes\"");
  Bytes d;
  if (const auto text = q.Field("text")) {
    type = QORDD_QUALIFIER_TEXT;
    PutText(d, text->Text());
  } else {
    const Bytes bytes = q.Required("bytes").Hex();
    if (bytes.size() > 255) q.Required("bytes").Fail("at most 255 bytes: the length is one byte");
    type = QORDD_QUALIFIER_BYTES;
    // The length byte leads and counts only the bytes given: AA BB becomes 02 AA BB, and padding
    // added below is not counted.
    Put8(d, static_cast<std::uint32_t>(bytes.size()));
    d.insert(d.end(), bytes.begin(), bytes.end());
  }
  // Only short data is padded; longer data keeps its size.
  if (d.size() < QORDD_QUALIFIER_DATA_REACH) d.resize(QORDD_QUALIFIER_DATA_REACH, 0);
  return d;
}

// The records are one array in a single object. It is built up locally while the data objects are
// added, so it lands behind them in the layout, and its pointers can be noted only once it has an
// id. The list must not be empty, or the array would be an object without bytes.
Layout::Id Qualifiers(Layout& l, const std::vector<Node>& list, const std::string& where) {
  Bytes records = Block(sizeof(qordd_qualifier_record) * list.size());
  std::vector<Layout::Id> data;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Node& q = list[i];
    q.ExpectObject({"id", "text", "bytes"});
    const std::size_t at = sizeof(qordd_qualifier_record) * i;
    Set8(records, at + offsetof(qordd_qualifier_record, id), q.Required("id").Number(0xFF));
    std::uint8_t type = 0;
    Bytes d = QualifierData(q, type);
    Set8(records, at + offsetof(qordd_qualifier_record, type), type);
    data.push_back(l.Add(std::move(d), q.Path()));
  }
  const Layout::Id id = l.Add(std::move(records), where);
  for (std::size_t i = 0; i < data.size(); ++i)
    l.PointAt(id, sizeof(qordd_qualifier_record) * i + offsetof(qordd_qualifier_record, data), data[i]);
  return id;
}

// A list of code points, high byte first, and its count.
void CodePoints(Bytes& b, const std::optional<Node>& n, std::size_t countAt, std::size_t listAt) {
  // The cap is the size of the array in the block, so the writes below stay inside it; a missing
  // list gives a count of zero.
  const auto list = n ? n->Elements(QORDD_MAX_CODE_POINTS) : std::vector<Node>{};
  Set8(b, countAt, static_cast<std::uint32_t>(list.size()));
  // Code point 0x1234 is stored as 12 34, two bytes per entry, unlike the alert header's
  // description and probable causes, which are low byte first.
  for (std::size_t i = 0; i < list.size(); ++i) Set16(b, listAt + 2 * i, list[i].Number(0xFFFF), support::kHighFirst);
}

Layout::Id CauseRecord(Layout& l, const Node& n) {
  n.ExpectObject({"kind", "first", "second", "qualifiers"});
  Bytes b = Block(sizeof(qordd_cause_record));
  Set8(b, offsetof(qordd_cause_record, kind), n.Field("kind") ? CauseKind(n.Required("kind")) : 0);
  CodePoints(b, n.Field("first"), offsetof(qordd_cause_record, first_count), offsetof(qordd_cause_record, first));
  CodePoints(b, n.Field("second"), offsetof(qordd_cause_record, second_count), offsetof(qordd_cause_record, second));
  const auto qualifiers = n.Field("qualifiers") ? n.Required("qualifiers").Elements(QORDD_MAX_QUALIFIERS)
                                                : std::vector<Node>{};
  Set8(b, offsetof(qordd_cause_record, qualifier_count), static_cast<std::uint32_t>(qualifiers.size()));
  const Layout::Id record = l.Add(std::move(b), n.Path());
  // With no qualifiers the pointer stays null, which also spares Qualifiers an empty list.
  if (!qualifiers.empty())
    l.PointAt(record, offsetof(qordd_cause_record, qualifiers),
              Qualifiers(l, qualifiers, n.Required("qualifiers").Path()));
  return record;
}

// The subvector data: each subvector as given, then the zero length byte that ends them.
Layout::Id Subvectors(Layout& l, const Node& n) {
  Bytes data;
  for (const Node& s : n.Elements(1000)) {
    s.ExpectObject({"key", "data", "bytes"});
    // A subvector given whole goes in unchanged, its length byte and key included, so a probe can
    // carry a head that this code would not work out itself.
    if (const auto raw = s.Field("bytes")) {
      if (s.Has("key") || s.Has("data"))
        s.Fail("\"bytes\" gives the whole subvector; \"key\" and \"data\" go without it");
      const Bytes whole = raw->Hex();
      data.insert(data.end(), whole.begin(), whole.end());
      continue;
    }
    const std::uint32_t key = s.Required("key").Number(0xFF);
    const Bytes body = s.Field("data") ? s.Required("data").Hex() : Bytes{};
    constexpr std::size_t kHead = sizeof(qordd_subvector_head);
    constexpr std::size_t kMost = std::numeric_limits<decltype(qordd_subvector_head::length)>::max();
    // The length byte counts the head as well, so the room for data is the largest length less the
    // head.
    if (body.size() > kMost - kHead)
      s.Required("data").Fail("at most " + std::to_string(kMost - kHead) +
                              " bytes: a subvector, with its length and key, is at most " + std::to_string(kMost));
    // Length and key take a byte each, so 3 bytes of data are written with length 5.
    Put8(data, static_cast<std::uint32_t>(body.size() + kHead));
    Put8(data, key);
    data.insert(data.end(), body.begin(), body.end());
  }
  // Written for an empty list too, so the object is never without bytes.
  Put8(data, 0);
  return l.Add(std::move(data), n.Path());
}

std::string AlertForm(const Node& n) {
  const auto f = n.Field("form");
  if (!f) return QORDD_EYE_ALERT;
  const std::string form = f->Text();
  if (form != QORDD_EYE_ALERT && form != QORDD_EYE_ALERT_IN && form != QORDD_EYE_ALERT_AP)
    f->Fail(f->Describe() + " is not an alert form (GA, IN or AP)");
  return form;
}

Layout::Id Alert(Layout& l, const Node& n) {
  n.ExpectObject({"form", "type", "description", "probable_causes", "subvectors", "causes", "eyecatcher"});
  // The form is read and checked even when an explicit eye-catcher replaces it on the next line.
  const std::string form = AlertForm(n);
  // The form is itself the eye-catcher, so naming a form is enough to mark the block.
  Bytes b = Marked(sizeof(qordd_alert_header), n.Has("eyecatcher") ? EyeCatcher(n, QORDD_EYE_ALERT) : form);
  Set8(b, offsetof(qordd_alert_header, alert_type), n.Field("type") ? n.Required("type").Number(0xFF) : 0);
  Set16(b, offsetof(qordd_alert_header, description),
        n.Field("description") ? n.Required("description").Number(0xFFFF) : 0);
  const auto causes = n.Field("probable_causes") ? n.Required("probable_causes").Elements(QORDD_MAX_PROBABLE_CAUSES)
                                                 : std::vector<Node>{};
  Set8(b, offsetof(qordd_alert_header, probable_cause_count), static_cast<std::uint32_t>(causes.size()));
  // Two bytes per cause, low byte first; the cap on the list keeps them inside the header's array.
  for (std::size_t i = 0; i < causes.size(); ++i)
    Set16(b, offsetof(qordd_alert_header, probable_causes) + 2 * i, causes[i].Number(0xFFFF));
  const auto records = n.Field("causes") ? n.Required("causes").Elements(QORDD_MAX_CAUSE_RECORDS) : std::vector<Node>{};
  Set8(b, offsetof(qordd_alert_header, cause_record_count), static_cast<std::uint32_t>(records.size()));
  const Layout::Id block = l.Add(std::move(b), n.Path());
  if (!records.empty()) {
    // The header leads to the records in two steps: its pointer goes to this array of far
    // pointers, and each of those to one record. The array is added first, so it lies ahead of the
    // records.
    const Layout::Id array = l.Add(Block(kFarPtr * records.size()), n.Required("causes").Path());
    l.PointAt(block, offsetof(qordd_alert_header, cause_records), array);
    for (std::size_t i = 0; i < records.size(); ++i) l.PointAt(array, kFarPtr * i, CauseRecord(l, records[i]));
  }
  // A missing field leaves the pointer null, while an empty list gives a pointer to a single zero
  // byte.
  if (const auto subvectors = n.Field("subvectors"))
    l.PointAt(block, offsetof(qordd_alert_header, subvectors), Subvectors(l, *subvectors));
  return block;
}

}  // namespace

ProbeLayout LayOut(const Node& n);

// Works on a copy, so one layout can be resolved again with other selectors. `selectors` needs an
// entry for each segment, in the same order, as it is indexed by segment number without a check.
std::vector<std::vector<std::uint8_t>> ProbeLayout::Resolve(std::span<const std::uint16_t> selectors) const {
  std::vector<std::vector<std::uint8_t>> out = segments;
  for (const Pointer& p : pointers)
    support::StoreFar(out[p.at.segment], p.at.offset, platform::FarPtr{p.target.offset, selectors[p.target.segment]});
  return out;
}

// Has no "clock" or "read", which belong to a whole file or scenario. LayOut does not check field
// names itself, since its two callers allow different sets.
ProbeLayout ParseStructuredProbe(const Node& n) {
  n.ExpectObject({"function", "number", "text", "product", "message", "error", "alert", "data"});
  return LayOut(n);
}

ProbeLayout LayOut(const Node& n) {
  Layout l;
  // Added first, so the probe block always ends up at offset 0 of the first segment.
  const Layout::Id block = l.Add(Block(sizeof(qordd_probe_block)), n.Path());
  // Blocks follow their probe block in the order the formatter reads them.
  l.PointAt(block, offsetof(qordd_probe_block, product_id), Product(l, n.Required("product")));
  l.PointAt(block, offsetof(qordd_probe_block, probe_text), TextObject(l, n.Required("text")));
  if (const auto m = n.Field("message")) l.PointAt(block, offsetof(qordd_probe_block, message), Message(l, *m));
  if (const auto e = n.Field("error")) l.PointAt(block, offsetof(qordd_probe_block, error), Error(l, *e));
  if (const auto a = n.Field("alert")) l.PointAt(block, offsetof(qordd_probe_block, alert), Alert(l, *a));
  if (const auto d = n.Field("data")) l.PointAt(block, offsetof(qordd_probe_block, data), Data(l, *d));
  // The layout is final from here on; function and number belong to the call and not to the
  // blocks, so they are set on the result, and when absent keep its defaults.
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
  // Selectors count up by 8, as the low three bits do not belong to the slot: 0x0100, 0x0108,
  // 0x0110 and so on.
  for (std::size_t i = 0; i < layout.segments.size(); ++i)
    selectors.push_back(static_cast<std::uint16_t>(kFirstCallerSelector + 8 * i));
  const auto bytes = layout.Resolve(selectors);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    SegmentImage s;
    s.selector = selectors[i];
    // Finish opens a segment only to put an object in it, so the size is 1 to 65536 and the limit
    // fits 16 bits.
    s.limit = static_cast<std::uint16_t>(bytes[i].size() - 1);
    // The whole segment becomes one piece from offset 0; RawImageText cuts it into smaller ones if
    // the image is written out.
    s.pieces.push_back({0, bytes[i]});
    image.segments.push_back(std::move(s));
  }
  image.function = layout.function;
  image.number = layout.number;
  // A place holds a segment number, so the selector is looked up in the same list that Resolve
  // used for the pointers.
  image.probe = {layout.probeBlock.offset, selectors[layout.probeBlock.segment]};
  return image;
}

}  // namespace cli
