#pragma once
// The module loader and the inter-device-driver call: how the kernel places a
// driver's segments, patches its fixups and finds its entry points from its device
// header, and how another driver calls the IDC entry that AttachDD hands it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/far_ptr.h"
#include "platform/machine.h"
#include "platform/registers.h"

namespace platform {

enum class FixupKind {
  DataSelector,      // the selector of the module's data segment
  CodeSelector,      // the selector of its resident code segment
  InitCodeSelector,  // the selector of its initialization code segment
  HugeIncrement,     // the huge-segment increment the process services export
};

struct Fixup {
  FixupKind kind;
  std::uint16_t* slot;
};

struct DriverImage {
  std::span<std::byte> data;            // the data segment; offset 0 holds the device header
  std::span<const std::byte> dataInit;  // its initial contents; the rest is zeroed
  std::span<std::byte> code;            // the resident code segment
  std::span<const std::byte> codeInit;  // its contents in the module; the rest is zeroed
  std::vector<std::pair<std::uint16_t, EntryRoutine>> codeEntries;  // code at offsets of it
  std::span<std::byte> initCode;                                    // initialization's own code segment; may be empty
  std::vector<Fixup> fixups;
};

struct LoadedDriver {
  std::string name;  // the 8 characters of the device header
  std::uint16_t dataSelector = 0;
  std::uint16_t codeSelector = 0;
  std::uint16_t initCodeSelector = 0;
  FarPtr strategy;
  std::optional<FarPtr> idc;  // present when the header announces an IDC entry
};

// Loads a driver: the data segment gets its initial contents and the rest zeroed, as a
// loader does, the segments are mapped, the fixups patched, the entries placed, and a
// device with an IDC entry becomes attachable by its name. Nothing when the header is
// not a device header the loader can take, or the machine has no room for a segment.
std::optional<LoadedDriver> LoadDriver(Machine& machine, const DriverImage& image);

struct IdcResult {
  Registers regs;               // as they came back
  bool argumentsIntact = true;  // the pushed words were unchanged on the stack at return
  std::uint64_t returned = 0;   // when it left the driver, in the order of all such calls
};

// Calls an IDC entry from the running thread as a calling driver does: inside the
// kernel, the words pushed last to first (word 1 at the lowest address), DS loaded
// with the driver's data segment, a far call, and the caller removes the words.
IdcResult CallIdc(const IdcAttachment& target, std::span<const std::uint16_t> words, Registers regs = {});

}  // namespace platform
