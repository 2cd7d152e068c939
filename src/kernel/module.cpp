#include "kernel/module.h"

#include "kernel/resident_code.h"
#include "support/data_segment.h"
#include "support/far_ptr.h"

namespace kernel {

platform::DriverImage ModuleImage(std::span<const std::byte> dataInit, EntryRoutine strategy, EntryRoutine idc) {
  platform::DriverImage image;
  image.data = std::span<std::byte>(support::DataSegmentBytes(), support::layout::kDataSegmentSize);
  image.dataInit = dataInit;
  image.code = ResidentCode();
  image.codeEntries = {{kStrategyOffset, strategy}, {kIdcOffset, idc}};
  image.fixups = {{platform::FixupKind::DataSelector, support::DataSelectorSlot()},
                  {platform::FixupKind::CodeSelector, CodeSelectorSlot()},
                  {platform::FixupKind::HugeIncrement, support::HugeIncrementSlot()}};
  return image;
}

}  // namespace kernel
