#include "kernel/call.h"

#include <cstddef>

#include "kernel/kernel_data.h"
#include "kernel/resident_code.h"
#include "platform/cpu.h"
#include "support/data_segment.h"
#include "support/far_memory.h"

namespace kernel {

namespace {

void CallThrough(support::FarPtr entry, const RegisterBlock& in, RegisterBlock& out, std::uint16_t es) {
  // The caller's interrupt flag comes back as it was, whatever the service did with it.
  const bool interrupts = platform::InterruptsEnabled();
  platform::Registers r = EntryRegisters(in, es);
  platform::FarCall(entry, r);
  out.ax = r.ax;
  out.bx = r.bx;
  out.cx = r.cx;
  out.dx = r.dx;
  out.si = r.si;
  out.di = r.di;
  out.es = r.es;
  out.ds = r.ds;
  out.flags = r.flags;
  out.esGiven = 1;
  out.dsGiven = 1;
  platform::SetInterruptFlag(interrupts);
}

support::FarPtr ReadFar(support::FarPtr at) { return support::FarPointer(at); }

}  // namespace

platform::Registers EntryRegisters(const RegisterBlock& in, std::uint16_t es) {
  platform::Registers r;
  r.ax = in.ax;
  r.bx = in.bx;
  r.cx = in.cx;
  r.dx = in.dx;
  r.si = in.si;
  r.di = in.di;
  r.ds = in.dsGiven == 1 ? in.ds : support::DataSelector();
  r.es = es;
  return r;
}

void CallKernel(const RegisterBlock& in, RegisterBlock& out) {
  // The register blocks live in the data segment: that is "the block's segment".
  const std::uint16_t es = in.esGiven == 1 ? in.es : support::DataSelector();
  CallThrough(ReadFar(DevHlpSlot()), in, out, es);
}

void CallKernelAtInit(const RegisterBlock& in, RegisterBlock& out) {
  // ES addresses the caller's data segment to read the entry point; ES-given is ignored.
  const std::uint16_t es = support::DataSelector();
  constexpr auto kEntryCopy = static_cast<std::uint16_t>(support::layout::kKernelData.offset +
                                                         offsetof(KernelData, devHlpEntry));
  const support::FarPtr entry = ReadFar(support::OwnData(kEntryCopy));
  CallThrough(entry, in, out, es);
}

}  // namespace kernel
