#include "probe/probe_file.h"

#include "probe/structured_probe.h"

namespace cli {

ProbeImage ProbeFromJson(const nlohmann::json& root) {
  const Node n(root, "");
  if (!root.is_object()) n.Fail("expected an object, found " + n.Describe());
  try {
    if (root.contains("segments") || root.contains("call")) return ParseRawImage(n);
    return StructuredImage(n);
  } catch (const nlohmann::json::exception& e) {
    // Every value is checked before it is taken, so this is a fault of the reader; it
    // still ends as one line on the file, never as an abort.
    throw InputError("", "cannot be read: " + Shown(e.what()));
  }
}

ProbeImage LoadProbeFile(const std::string& file) { return ProbeFromJson(ParseJson(ReadFile(file, kProbeFileLimit))); }

}  // namespace cli
