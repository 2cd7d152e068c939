#include "platform/reading_process.h"

#include "platform/cpu.h"
#include "platform/internal.h"
#include "platform/requests.h"

namespace platform {

ReadingProcess::ReadingProcess(Machine& machine, const LoadedDriver& driver, std::uint32_t bufferSize)
    : machine_(machine),
      driver_(driver),
      process_(machine.CreateProcess()),
      size_(bufferSize),
      buffer_(machine.AllocSegment(
          {.size = bufferSize, .type = SegmentType::DataReadWrite, .dpl = 3, .rpl = 3, .ldt = &process_})) {
  if (buffer_ == 0) Stop("no room for a reading process's buffer");
}

ReadingProcess::~ReadingProcess() { machine_.FreeSegment(buffer_, &process_); }

std::span<std::byte> ReadingProcess::Buffer() { return machine_.Bytes(buffer_, &process_); }

namespace {
void RequireThread(Process& p) {
  if (!IsBound() || ThisCpu().process != &p) Stop("a reading process's request from a thread of another process");
}
}  // namespace

std::uint16_t ReadingProcess::Simple(std::uint8_t command) {
  RequireThread(process_);
  RequestPacket packet(machine_, command);
  return SendRequest(driver_, packet);
}

std::uint16_t ReadingProcess::Open() { return Simple(request::kOpen); }
std::uint16_t ReadingProcess::Close() { return Simple(request::kClose); }

ReadingProcess::ReadResult ReadingProcess::Read(std::optional<std::uint16_t> count) {
  RequireThread(process_);
  RequestPacket packet(machine_, request::kRead);
  const std::uint32_t handle = machine_.LockSegment(buffer_);
  const std::optional<Descriptor> d = machine_.DescriptorOf(buffer_, &process_);
  packet.SetLong(request::kTransfer, d->physical);
  packet.SetWord(request::kCount, count.value_or(static_cast<std::uint16_t>(size_ > 0xFFFF ? 0xFFFF : size_)));
  ReadResult r;
  r.status = SendRequest(driver_, packet);
  r.count = packet.Word(request::kCount);
  machine_.UnlockSegment(handle);
  return r;
}

}  // namespace platform
