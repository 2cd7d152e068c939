#include "kernel/services.h"

#include "kernel/call.h"
#include "kernel/register_block.h"
#include "kernel/request_packet.h"
#include "os2/devhlp.h"
#include "support/far_memory.h"

namespace kernel {

namespace {

namespace fn = os2::devhlp;

// A register from its high and low bytes.
std::uint16_t Word(std::uint8_t high, std::uint8_t low) { return static_cast<std::uint16_t>(high << 8 | low); }
std::uint16_t High(std::uint32_t v) { return static_cast<std::uint16_t>(v >> 16); }
std::uint16_t Low(std::uint32_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }
bool Carry(const RegisterBlock& r) { return (r.flags & kCarry) != 0; }

RegisterBlock Call(const RegisterBlock& in, Copy copy = Copy::Resident) {
  RegisterBlock out;
  if (copy == Copy::Initialization) {
    CallKernelAtInit(in, out);
  } else {
    CallKernel(in, out);
  }
  return out;
}

}  // namespace

void DevDone(FarPtr requestPacket, std::uint16_t status) {
  support::StoreFarWord(packet::Field(requestPacket, packet::kStatus), status);
  RegisterBlock in;
  in.bx = requestPacket.offset;
  in.es = requestPacket.selector;
  in.esGiven = 1;
  in.dx = fn::kDevDone;
  Call(in);
}

int ProcBlock(std::uint32_t eventId) {
  RegisterBlock in;
  in.ax = High(eventId);
  in.bx = Low(eventId);
  in.di = os2::proc_block::kNoTimeLimit;
  in.cx = os2::proc_block::kNoTimeLimit;
  in.dx = Word(os2::proc_block::kInterruptible, fn::kProcBlock);
  const RegisterBlock out = Call(in);
  return Carry(out) && (out.flags & kZero) == 0 ? 1 : 0;
}

std::uint16_t ProcRun(std::uint32_t eventId) {
  RegisterBlock in;
  in.ax = High(eventId);
  in.bx = Low(eventId);
  in.dx = fn::kProcRun;
  return Call(in).ax;
}

std::uint32_t Lock(std::uint16_t selector) {
  RegisterBlock in;
  in.ax = selector;
  in.bx = Word(os2::lock::kLongTerm, os2::lock::kWait);  // BH long-term, BL wait until it can be had
  in.dx = fn::kLock;
  const RegisterBlock out = Call(in);
  return Carry(out) ? 0 : HighLow(out.ax, out.bx);
}

std::uint32_t VirtToPhys(FarPtr address, Copy copy) {
  RegisterBlock in;
  in.ds = address.selector;
  in.dsGiven = 1;
  in.si = address.offset;
  in.dx = fn::kVirtToPhys;
  const RegisterBlock out = Call(in, copy);
  return Carry(out) ? 0 : HighLow(out.ax, out.bx);
}

FarPtr PhysToUVirt(std::uint32_t physical, std::uint16_t length, Copy copy) {
  RegisterBlock in;
  in.ax = High(physical);
  in.bx = Low(physical);
  in.cx = length;
  in.dx = Word(os2::phys_to_uvirt::kData, fn::kPhysToUVirt);
  const RegisterBlock out = Call(in, copy);
  return Carry(out) ? support::kNullFar : FarPtr{out.bx, out.es};
}

std::uint16_t ReleaseUVirt(std::uint16_t selector) {
  RegisterBlock in;
  in.ax = selector;
  in.dx = Word(os2::phys_to_uvirt::kRelease, fn::kPhysToUVirt);
  return Carry(Call(in)) ? 0xFFFF : 0;
}

FarPtr GetDOSVar(std::uint8_t variable) {
  RegisterBlock in;
  in.ax = variable;
  in.dx = fn::kGetDOSVar;
  const RegisterBlock out = Call(in);
  return Carry(out) ? support::kNullFar : FarPtr{out.bx, out.ax};
}

std::uint16_t AllocGDTSelector(std::uint16_t count, FarPtr array) {
  RegisterBlock in;
  in.cx = count;
  in.es = array.selector;
  in.esGiven = 1;
  in.di = array.offset;
  in.dx = fn::kAllocGDTSelector;
  return Carry(Call(in)) ? 1 : 0;
}

}  // namespace kernel
