#include "cli/probe_file.h"

#include "cli/structured_probe.h"

namespace cli {

ProbeImage ProbeFromJson(const nlohmann::json& root) {
  const Node n(root, "");
  if (!root.is_object()) n.Fail("expected an object, found " + root.dump());
  if (root.contains("segments") || root.contains("call")) return ParseRawImage(n);
  return StructuredImage(n);
}

ProbeImage LoadProbeFile(const std::string& file) { return ProbeFromJson(ParseJson(ReadFile(file))); }

}  // namespace cli
