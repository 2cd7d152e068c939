#include "cli/probe_run.h"

#include <algorithm>
#include <array>
#include <memory>

#include "cli/bound_thread.h"
#include "driver/module.h"
#include "platform/cpu.h"
#include "platform/loader.h"
#include "platform/machine.h"
#include "platform/reading_process.h"
#include "platform/requests.h"

namespace cli {

namespace {

constexpr const char* kDevice = "$QORDD$$";
constexpr std::uint16_t kQueryFunction = 0;  // any code but 1: refused, never formatted
constexpr std::uint16_t kReadDone = platform::request::kDone;

platform::SegmentType TypeOf(Access a) {
  switch (a) {
    case Access::Data: return platform::SegmentType::DataReadWrite;
    case Access::ReadOnly: return platform::SegmentType::DataReadOnly;
    case Access::Code: return platform::SegmentType::CodeExecuteRead;
    case Access::ExecOnly: return platform::SegmentType::CodeExecuteOnly;
    case Access::System: return platform::SegmentType::System;
  }
  return platform::SegmentType::DataReadWrite;
}

std::uint16_t WordAt(std::span<std::byte> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(std::to_integer<unsigned>(bytes[at]) | std::to_integer<unsigned>(bytes[at + 1]) << 8);
}

// Whether the 4 bytes of a SubmitStatus can be written from a calling driver's thread,
// by the processor's rule: the driver writes only such a status.
bool Writable(platform::Machine& m, platform::FarPtr p) {
  if (p.IsNull()) return false;
  const platform::Descriptor* d = m.Lookup(p.selector, &m.KernelProcess());
  return platform::WriteCheck(d, p.selector) && std::uint32_t{p.offset} + 3 <= d->limit;
}

platform::IdcResult Call(const platform::IdcAttachment& idc, std::uint16_t function, std::uint32_t number,
                         platform::FarPtr probe, platform::FarPtr status) {
  const std::array<std::uint16_t, 7> words = {function,     static_cast<std::uint16_t>(number & 0xFFFF),
                                              static_cast<std::uint16_t>(number >> 16),
                                              probe.offset, probe.selector,
                                              status.offset, status.selector};
  return platform::CallIdc(idc, words);
}

}  // namespace

ProbeOutcome RunProbe(const ProbeImage& image, bool diagnostics) {
  ProbeOutcome out;
  platform::Machine machine;
  if (image.clock) machine.SetFixedTime(*image.clock);
  // The caller's segments first, before anything of the machine's could take their slots.
  for (const SegmentImage& s : image.segments) {
    const std::uint16_t sel = machine.PlaceSegment(
        platform::SelectorIndex(s.selector), {.size = std::uint32_t{s.limit} + 1, .type = TypeOf(s.access), .dpl = s.dpl});
    if (sel == 0) {
      out.failure = "the stand-in could not place segment " + std::to_string(s.selector);
      return out;
    }
    const auto bytes = machine.Bytes(sel);
    std::transform(s.data.begin(), s.data.end(), bytes.begin(), [](std::uint8_t b) { return std::byte{b}; });
  }

  platform::Machine::Binding self(machine, machine.KernelProcess());
  const auto driver = platform::Boot(machine, driver::Module());
  if (!driver) {
    out.failure = "the driver could not be loaded and initialized";
    return out;
  }
  const auto idc = machine.AttachDD(kDevice);
  if (!idc) {
    out.failure = std::string("no device ") + kDevice + " to attach to";
    return out;
  }

  std::uint16_t ownStatus = 0;
  auto toolStatus = [&] {
    if (ownStatus == 0) ownStatus = machine.AllocSegment({.size = 4, .type = platform::SegmentType::DataReadWrite, .dpl = 3});
    return platform::FarPtr{0, ownStatus};
  };
  constexpr const char* kNoRoomForStatus = "the stand-in has no room left for the tool's SubmitStatus";
  out.toolStatus = !image.status.has_value();
  out.statusAt = image.status ? *image.status : toolStatus();
  if (out.toolStatus && ownStatus == 0) {
    out.failure = kNoRoomForStatus;
    return out;
  }

  platform::ReadingProcess reader(machine, *driver, image.readCount);
  {
    BoundThread readerThread(machine, reader.Proc());
    readerThread.Run([&] { reader.Open(); });

    {
      std::unique_ptr<DiagnosticTap> tap;
      if (diagnostics) tap = std::make_unique<DiagnosticTap>();
      out.argumentsIntact = Call(*idc, image.function, image.number, image.probe, out.statusAt).argumentsIntact;
      if (tap) out.diagnostics = tap->Seen();
    }
    if (Writable(machine, out.statusAt)) out.status = WordAt(machine.Bytes(out.statusAt.selector), out.statusAt.offset + 2u);

    bool recordWaits = out.Accepted();
    if (!out.status) {
      const platform::FarPtr query = toolStatus();
      if (query.selector == 0) {
        out.failure = kNoRoomForStatus;
      } else {
        Call(*idc, kQueryFunction, 0, {}, query);
        out.handoffAnswer = WordAt(machine.Bytes(query.selector), 2);
        recordWaits = *out.handoffAnswer == 2;
      }
    }
    // A READ with no record waiting would wait for ever: none is issued then.
    if (recordWaits) {
      readerThread.Run([&] {
        const auto r = reader.Read();
        out.readIssued = true;
        out.readStatus = r.status;
        out.readCount = r.count;
        if (r.status == kReadDone) {
          const auto buffer = reader.Buffer();
          for (std::size_t i = 0; i < r.count; ++i) out.record.push_back(std::to_integer<std::uint8_t>(buffer[i]));
        }
      });
    }
  }
  if (ownStatus != 0) machine.FreeSegment(ownStatus);
  return out;
}

}  // namespace cli
