#pragma once
// A reading process: a process of its own, with its own LDT and a buffer segment in
// it, that opens the device and reads from it as the kernel serves a process: for a
// READ the kernel locks the buffer, hands its physical address and length to the
// driver in the request packet, and unlocks it afterwards.
#include <cstdint>
#include <optional>
#include <span>

#include "platform/loader.h"
#include "platform/machine.h"

namespace platform {

class ReadingProcess {
 public:
  static constexpr std::uint32_t kDefaultBuffer = 50000;

  ReadingProcess(Machine& machine, const LoadedDriver& driver, std::uint32_t bufferSize = kDefaultBuffer);
  ~ReadingProcess();
  ReadingProcess(const ReadingProcess&) = delete;
  ReadingProcess& operator=(const ReadingProcess&) = delete;

  Process& Proc() { return process_; }
  std::span<std::byte> Buffer();

  // Requests, from a thread bound to this process.
  std::uint16_t Open();
  std::uint16_t Close();
  struct ReadResult {
    std::uint16_t status = 0;
    std::uint16_t count = 0;  // the count field as the driver left it
  };
  // A READ of `count` bytes into the buffer (the whole buffer when not given).
  ReadResult Read(std::optional<std::uint16_t> count = std::nullopt);

 private:
  std::uint16_t Simple(std::uint8_t command);

  Machine& machine_;
  const LoadedDriver& driver_;
  Process& process_;
  std::uint32_t size_;
  std::uint16_t buffer_;
};

}  // namespace platform
