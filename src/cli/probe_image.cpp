#include "cli/probe_image.h"

#include <cstdio>
#include <map>

namespace cli {

namespace {

std::string Selector4(std::uint16_t s) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%04X", s);
  return b;
}

Access ParseAccess(const Node& n) {
  static const std::map<std::string, Access> kNames = {{"data", Access::Data},
                                                       {"readonly", Access::ReadOnly},
                                                       {"code", Access::Code},
                                                       {"execonly", Access::ExecOnly},
                                                       {"system", Access::System}};
  const std::string s = n.Text();
  const auto it = kNames.find(s);
  if (it == kNames.end()) n.Fail(n.Describe() + " is not an access (data, readonly, code, execonly or system)");
  return it->second;
}

SegmentImage ParseSegment(const Node& n, std::map<std::uint16_t, std::string>& seen) {
  n.ExpectObject({"selector", "limit", "access", "dpl", "data"});
  SegmentImage s;
  const Node sel = n.Required("selector");
  s.selector = static_cast<std::uint16_t>(sel.Number(0xFFFF));
  if (s.selector & 4) sel.Fail(Selector4(s.selector) + " names the LDT; the caller's segments are GDT segments");
  if (s.selector < kFirstCallerSelector)
    sel.Fail(Selector4(s.selector) + " is below 0x0100: slots under 32 are the machine's own");
  const auto slot = static_cast<std::uint16_t>(s.selector & 0xFFF8);
  if (const auto [it, fresh] = seen.emplace(slot, n.Path()); !fresh)
    sel.Fail(Selector4(s.selector) + " is defined twice (also by " + it->second + ")");
  if (const auto data = n.Field("data")) s.data = data->Hex();
  if (const auto limit = n.Field("limit")) {
    s.limit = static_cast<std::uint16_t>(limit->Number(0xFFFF));
  } else if (s.data.empty()) {
    n.Fail("no data and no limit: the segment's size cannot be told");
  } else if (s.data.size() > 65536) {
    n.Required("data").Fail(std::to_string(s.data.size()) + " bytes do not fit a segment of at most 65536");
  } else {
    s.limit = static_cast<std::uint16_t>(s.data.size() - 1);
  }
  if (s.data.size() > std::size_t{s.limit} + 1)
    n.Required("data").Fail(std::to_string(s.data.size()) + " bytes are longer than the segment (limit " +
                            Selector4(s.limit) + ", " + std::to_string(std::size_t{s.limit} + 1) + " bytes)");
  if (const auto access = n.Field("access")) s.access = ParseAccess(*access);
  if (const auto dpl = n.Field("dpl")) s.dpl = static_cast<std::uint8_t>(dpl->Number(3));
  return s;
}

}  // namespace

std::uint32_t ParseRead(const std::optional<Node>& read) {
  if (!read) return kDefaultReadCount;
  read->ExpectObject({"count"});
  if (const auto count = read->Field("count")) return count->Number(1, 0xFFFF, "the reader needs a buffer");
  return kDefaultReadCount;
}

ProbeImage ParseRawImage(const Node& root) {
  root.ExpectObject({"clock", "segments", "call", "read"});
  ProbeImage image;
  if (const auto clock = root.Field("clock")) image.clock = clock->Clock();
  std::map<std::uint16_t, std::string> seen;
  for (const Node& s : root.Required("segments").Elements(8192 - 32)) image.segments.push_back(ParseSegment(s, seen));
  const Node call = root.Required("call");
  call.ExpectObject({"function", "number", "probe", "status"});
  if (const auto f = call.Field("function")) image.function = static_cast<std::uint16_t>(f->Number(0xFFFF));
  if (const auto n = call.Field("number")) image.number = n->Number(0xFFFFFFFF);
  image.probe = call.Required("probe").Far();
  if (const auto status = call.Field("status")) image.status = status->Far();
  image.readCount = ParseRead(root.Field("read"));
  return image;
}

}  // namespace cli
