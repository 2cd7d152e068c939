#include "platform/loader.h"

#include <algorithm>
#include <cstring>

#include "os2/device_header.h"
#include "platform/cpu.h"
#include "platform/internal.h"

namespace platform {

namespace {

constexpr std::size_t kHeaderSize = sizeof(os2::DeviceHeader);

std::uint16_t Word(std::span<const std::byte> b, std::size_t at) { return LoadWord(&b[at]); }

void Patch(const DriverImage& image, const LoadedDriver& d) {
  for (const Fixup& f : image.fixups) {
    switch (f.kind) {
      case FixupKind::DataSelector: *f.slot = d.dataSelector; break;
      case FixupKind::CodeSelector: *f.slot = d.codeSelector; break;
      case FixupKind::InitCodeSelector: *f.slot = d.initCodeSelector; break;
      case FixupKind::HugeIncrement: *f.slot = Machine::kHugeIncrement; break;
    }
  }
}

}  // namespace

std::optional<LoadedDriver> LoadDriver(Machine& machine, const DriverImage& image) {
  if (image.data.size() < kHeaderSize || image.data.size() > 65536 || image.code.empty() || image.code.size() > 65536 ||
      image.dataInit.size() > image.data.size() || image.codeInit.size() > image.code.size())
    return std::nullopt;

  std::fill(image.code.begin(), image.code.end(), std::byte{0});
  std::copy(image.codeInit.begin(), image.codeInit.end(), image.code.begin());

  std::fill(image.data.begin(), image.data.end(), std::byte{0});
  std::copy(image.dataInit.begin(), image.dataInit.end(), image.data.begin());

  LoadedDriver d;
  d.dataSelector = machine.MapStorage(image.data.data(), static_cast<std::uint32_t>(image.data.size()),
                                      {.type = SegmentType::DataReadWrite});
  d.codeSelector = machine.MapStorage(image.code.data(), static_cast<std::uint32_t>(image.code.size()),
                                      {.type = SegmentType::CodeExecuteRead});
  if (!image.initCode.empty()) {
    d.initCodeSelector = machine.MapStorage(image.initCode.data(), static_cast<std::uint32_t>(image.initCode.size()),
                                            {.type = SegmentType::CodeExecuteRead});
  }
  if (d.dataSelector == 0 || d.codeSelector == 0 || (!image.initCode.empty() && d.initCodeSelector == 0)) {
    // No room for every segment: the module is not loaded, and takes nothing with it.
    for (const std::uint16_t sel : {d.dataSelector, d.codeSelector, d.initCodeSelector})
      if (sel != 0) machine.FreeSegment(sel);
    return std::nullopt;
  }
  Patch(image, d);
  for (const auto& [offset, routine] : image.codeEntries) machine.RegisterEntry({offset, d.codeSelector}, routine);

  const std::span<const std::byte> header = image.data.first(kHeaderSize);
  const std::uint16_t attribute = Word(header, offsetof(os2::DeviceHeader, attribute));
  d.strategy = FarPtr{Word(header, offsetof(os2::DeviceHeader, strategy)), d.codeSelector};
  d.name.assign(reinterpret_cast<const char*>(header.data() + offsetof(os2::DeviceHeader, name)), os2::kDeviceNameSize);
  if (attribute & os2::attribute::kIdcEntry) {
    d.idc = FarPtr{Word(header, offsetof(os2::DeviceHeader, idc)), d.codeSelector};
    machine.RegisterDevice(d.name, {*d.idc, d.dataSelector});
  }
  return d;
}

namespace {

IdcResult CallInKernel(const IdcAttachment& target, std::span<const std::uint16_t> words, Registers regs) {
  Machine::KernelSection inKernel;
  Cpu& cpu = ThisCpu();
  for (std::size_t i = words.size(); i-- > 0;) cpu.Push(words[i]);
  const std::uint16_t argsAt = cpu.sp;
  regs.ds = target.dataSelector;
  FarCall(target.entry, regs);

  IdcResult result;
  const std::byte* args = ReadQuietly(FarPtr{argsAt, cpu.stackSelector}, static_cast<std::uint32_t>(words.size() * 2));
  for (std::size_t i = 0; i < words.size(); ++i) {
    result.argumentsIntact = result.argumentsIntact && LoadWord(args + 2 * i) == words[i];
  }
  cpu.sp = static_cast<std::uint16_t>(cpu.sp + words.size() * 2);
  result.regs = regs;
  result.returned = cpu.machine->CountReturn();
  return result;
}

}  // namespace

// The caller's own code runs up to the call and on from its return: an interrupt may be
// taken on either side, and on one processor another thread may be given the processor.
IdcResult CallIdc(const IdcAttachment& target, std::span<const std::uint16_t> words, Registers regs) {
  InterruptWindow();
  const IdcResult result = CallInKernel(target, words, regs);
  InterruptWindow();
  return result;
}

}  // namespace platform
