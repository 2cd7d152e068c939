// The C calls of qordd/kit.h: each checks what it is handed, answers a code with its
// line, and lets nothing be thrown past it.
#include "qordd/kit.h"

#include <exception>
#include <memory>
#include <new>
#include <string>

#include "kit/kit_machine.h"
#include "platform/machine.h"

struct qordd_kit {
  std::unique_ptr<kit::KitMachine> machine;
};

namespace {

thread_local std::string lastText;

qordd_kit_error Answered(const kit::Answer& a) {
  lastText = a.text;
  return a.code;
}
qordd_kit_error Refused(qordd_kit_error code, std::string text) { return Answered({code, std::move(text)}); }
qordd_kit_error Done() { return Answered({}); }

// Runs a call's body, so that nothing it throws (memory running out, say) passes the
// C boundary.
template <typename Body>
qordd_kit_error Guarded(Body body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return Refused(QORDD_KIT_NO_MEMORY, "the host has no memory left for the kit");
  } catch (const std::exception& e) {
    return Refused(QORDD_KIT_BAD_ARGUMENT, std::string("the kit could not do it: ") + e.what());
  }
}

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

std::string Named(const char* call, const std::string& what) { return std::string(call) + ": " + what; }

// The checks every call on a kit begins with: a kit, and a machine that runs.
bool Usable(const char* call, qordd_kit* kit, qordd_kit_error& answer) {
  if (kit == nullptr) {
    answer = Refused(QORDD_KIT_NO_KIT, Named(call, "no kit (null)"));
    return false;
  }
  if (kit->machine->Stopped()) {
    kit::Answer a = kit->machine->StoppedAnswer();
    answer = Refused(a.code, Named(call, a.text));
    return false;
  }
  return true;
}

qordd_kit_error Named(const char* call, const kit::Answer& a) {
  return Answered({a.code, a.text.empty() ? std::string() : Named(call, a.text)});
}

bool ValidTime(const qordd_kit_time& t) {
  return t.year >= 1980 && t.year <= 2079 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 &&
         t.hour < 24 && t.minute < 60 && t.second < 60 && t.hundredths < 100;
}

}  // namespace

extern "C" {

const char* qordd_kit_error_text(void) { return lastText.c_str(); }

qordd_kit_error qordd_kit_default_options(qordd_kit_options* options) {
  if (options == nullptr) return Refused(QORDD_KIT_BAD_ARGUMENT, "qordd_kit_default_options: no options (null)");
  const kit::Options defaults;
  *options = {};
  options->memory_size = defaults.memory;
  options->read_count = defaults.readCount;
  options->clock = QORDD_KIT_CLOCK_FIXED;
  const platform::DateTime t = *defaults.fixed;
  options->fixed = {t.year, t.month, t.day, t.hour, t.minute, t.second, t.hundredths};
  return Done();
}

qordd_kit_error qordd_kit_open(const qordd_kit_options* options, qordd_kit** kit) {
  return Guarded([&] {
    const char* call = "qordd_kit_open";
    if (kit == nullptr) return Refused(QORDD_KIT_BAD_ARGUMENT, Named(call, "nowhere to put the kit (null)"));
    *kit = nullptr;
    qordd_kit_options o;
    qordd_kit_default_options(&o);
    if (options != nullptr) o = *options;
    if (o.memory_size < 4 * kMiB || o.memory_size > 4096 * kMiB || o.memory_size % 1024 != 0)
      return Refused(QORDD_KIT_BAD_ARGUMENT, Named(call, "memory_size " + std::to_string(o.memory_size) +
                                                             " is not 4 MiB to 4 GiB in whole KiB"));
    if (o.read_count == 0) return Refused(QORDD_KIT_BAD_ARGUMENT, Named(call, "read_count 0 is not 1 to 65535"));
    if (o.clock != QORDD_KIT_CLOCK_FIXED && o.clock != QORDD_KIT_CLOCK_HOST)
      return Refused(QORDD_KIT_BAD_ARGUMENT,
                     Named(call, "clock " + std::to_string(o.clock) +
                                     " is neither QORDD_KIT_CLOCK_FIXED nor QORDD_KIT_CLOCK_HOST"));
    if (o.clock == QORDD_KIT_CLOCK_FIXED && !ValidTime(o.fixed))
      return Refused(QORDD_KIT_BAD_ARGUMENT, Named(call, "the fixed time is no date and time of 1980 to 2079"));
    kit::Options wanted;
    wanted.memory = o.memory_size;
    wanted.readCount = o.read_count;
    if (o.clock == QORDD_KIT_CLOCK_HOST)
      wanted.fixed.reset();
    else
      wanted.fixed = platform::DateTime{o.fixed.year,   o.fixed.month,  o.fixed.day,       o.fixed.hour,
                                        o.fixed.minute, o.fixed.second, o.fixed.hundredths};
    std::string why;
    auto machine = kit::KitMachine::Open(wanted, why);
    if (!machine) return Refused(QORDD_KIT_BOOT_FAILED, Named(call, why));
    *kit = new qordd_kit{std::move(machine)};
    return Done();
  });
}

qordd_kit_error qordd_kit_close(qordd_kit* kit) {
  return Guarded([&] {
    if (kit == nullptr) return Refused(QORDD_KIT_NO_KIT, "qordd_kit_close: no kit (null)");
    kit::KitMachine::Close(std::move(kit->machine));
    delete kit;
    return Done();
  });
}

qordd_kit_error qordd_kit_segment(qordd_kit* kit, uint32_t size, int access, qordd_far_ptr* at) {
  return Guarded([&] {
    const char* call = "qordd_kit_segment";
    qordd_kit_error answer;
    if (!Usable(call, kit, answer)) return answer;
    if (at == nullptr) return Refused(QORDD_KIT_BAD_ARGUMENT, Named(call, "nowhere to put the far pointer (null)"));
    if (size == 0 || size > 65536)
      return Refused(QORDD_KIT_BAD_ARGUMENT, Named(call, "size " + std::to_string(size) + " is not 1 to 65536"));
    if (access != QORDD_KIT_WRITABLE && access != QORDD_KIT_READ_ONLY)
      return Refused(QORDD_KIT_BAD_ARGUMENT, Named(call, "access " + std::to_string(access) +
                                                             " is neither QORDD_KIT_WRITABLE nor QORDD_KIT_READ_ONLY"));
    platform::FarPtr p;
    const kit::Answer a = kit->machine->Segment(size, access == QORDD_KIT_READ_ONLY, p);
    if (a.code == QORDD_KIT_OK) *at = qordd_far(p.selector, p.offset);
    return Named(call, a);
  });
}

qordd_kit_error qordd_kit_huge(qordd_kit* kit, uint16_t segments, qordd_far_ptr* at) {
  return Guarded([&] {
    const char* call = "qordd_kit_huge";
    qordd_kit_error answer;
    if (!Usable(call, kit, answer)) return answer;
    if (at == nullptr) return Refused(QORDD_KIT_BAD_ARGUMENT, Named(call, "nowhere to put the far pointer (null)"));
    if (segments == 0 || segments > 64)
      return Refused(QORDD_KIT_BAD_ARGUMENT,
                     Named(call, "segments " + std::to_string(segments) + " is not 1 to 64 (64 KB each)"));
    platform::FarPtr p;
    const kit::Answer a = kit->machine->Huge(segments, p);
    if (a.code == QORDD_KIT_OK) *at = qordd_far(p.selector, p.offset);
    return Named(call, a);
  });
}

qordd_kit_error qordd_kit_host(qordd_kit* kit, qordd_far_ptr at, uint32_t length, void** host) {
  return Guarded([&] {
    const char* call = "qordd_kit_host";
    qordd_kit_error answer;
    if (!Usable(call, kit, answer)) return answer;
    if (host == nullptr) return Refused(QORDD_KIT_BAD_ARGUMENT, Named(call, "nowhere to put the host pointer (null)"));
    *host = nullptr;
    if (length == 0 || length > 65536)
      return Refused(QORDD_KIT_BAD_ARGUMENT, Named(call, "length " + std::to_string(length) + " is not 1 to 65536"));
    void* p = nullptr;
    const kit::Answer a = kit->machine->Host({at.offset, at.selector}, length, p);
    if (a.code == QORDD_KIT_OK) *host = p;
    return Named(call, a);
  });
}

qordd_kit_error qordd_kit_store(qordd_kit* kit, qordd_far_ptr at, const void* bytes, uint32_t length) {
  return Guarded([&] {
    const char* call = "qordd_kit_store";
    qordd_kit_error answer;
    if (!Usable(call, kit, answer)) return answer;
    if (length > 65536)
      return Refused(QORDD_KIT_BAD_ARGUMENT, Named(call, "length " + std::to_string(length) + " is not 0 to 65536"));
    if (bytes == nullptr && length > 0)
      return Refused(QORDD_KIT_BAD_ARGUMENT, Named(call, "no bytes (null) for a length of " + std::to_string(length)));
    return Named(call, kit->machine->Store({at.offset, at.selector}, bytes, length));
  });
}

qordd_kit_error qordd_kit_call(qordd_kit* kit, int when, const uint16_t words[QORDD_REPORT_ARGUMENT_WORDS]) {
  return Guarded([&] {
    const char* call = "qordd_kit_call";
    qordd_kit_error answer;
    if (!Usable(call, kit, answer)) return answer;
    if (words == nullptr) return Refused(QORDD_KIT_BAD_ARGUMENT, Named(call, "no argument words (null)"));
    if (when != QORDD_KIT_TASK_TIME && when != QORDD_KIT_INTERRUPT_TIME)
      return Refused(
          QORDD_KIT_BAD_ARGUMENT,
          Named(call, "when " + std::to_string(when) + " is neither QORDD_KIT_TASK_TIME nor QORDD_KIT_INTERRUPT_TIME"));
    const std::span<const std::uint16_t, QORDD_REPORT_ARGUMENT_WORDS> seven(words, QORDD_REPORT_ARGUMENT_WORDS);
    return Named(call, kit->machine->Call(when == QORDD_KIT_INTERRUPT_TIME, seven));
  });
}

qordd_kit_error qordd_kit_next_record(qordd_kit* kit, uint32_t deadline_ms, qordd_kit_read* read) {
  return Guarded([&] {
    const char* call = "qordd_kit_next_record";
    qordd_kit_error answer;
    if (!Usable(call, kit, answer)) return answer;
    if (read == nullptr) return Refused(QORDD_KIT_BAD_ARGUMENT, Named(call, "nowhere to put the READ (null)"));
    *read = {};
    if (deadline_ms == 0 || deadline_ms > 3600000)
      return Refused(QORDD_KIT_BAD_ARGUMENT,
                     Named(call, "deadline_ms " + std::to_string(deadline_ms) + " is not 1 to 3600000"));
    return Named(call, kit->machine->NextRecord(deadline_ms, *read));
  });
}

qordd_kit_error qordd_kit_record_json(qordd_kit* kit, const char** json) {
  return Guarded([&] {
    const char* call = "qordd_kit_record_json";
    qordd_kit_error answer;
    if (!Usable(call, kit, answer)) return answer;
    if (json == nullptr) return Refused(QORDD_KIT_BAD_ARGUMENT, Named(call, "nowhere to put the JSON (null)"));
    *json = nullptr;
    return Named(call, kit->machine->RecordJson(*json));
  });
}

qordd_kit_error qordd_kit_service_log(qordd_kit* kit, qordd_kit_service_call* calls, size_t capacity, size_t* count) {
  return Guarded([&] {
    const char* call = "qordd_kit_service_log";
    qordd_kit_error answer;
    if (!Usable(call, kit, answer)) return answer;
    if (count == nullptr) return Refused(QORDD_KIT_BAD_ARGUMENT, Named(call, "nowhere to put the count (null)"));
    if (calls == nullptr && capacity > 0)
      return Refused(QORDD_KIT_BAD_ARGUMENT,
                     Named(call, "no room (null) for a capacity of " + std::to_string(capacity) + " calls"));
    const std::vector<platform::ServiceCall> log = kit->machine->ServiceLog();
    *count = log.size();
    for (std::size_t i = 0; i < log.size() && i < capacity; ++i) {
      const platform::ServiceCall& c = log[i];
      const char* name = platform::ServiceName(c.function);
      calls[i] = {c.function,
                  c.subfunction,
                  c.failed,
                  c.supported,
                  static_cast<std::uint8_t>(c.atInterrupt ? QORDD_KIT_INTERRUPT_TIME : QORDD_KIT_TASK_TIME),
                  name != nullptr ? name : "?",
                  c.in.ax,
                  c.in.bx,
                  c.in.cx,
                  c.in.dx,
                  c.out.ax};
    }
    return Done();
  });
}

qordd_kit_error qordd_kit_on_stop(qordd_kit* kit, qordd_kit_stop_handler handler, void* context) {
  return Guarded([&] {
    qordd_kit_error answer;
    if (!Usable("qordd_kit_on_stop", kit, answer)) return answer;
    if (handler == nullptr)
      kit->machine->OnStop(nullptr);
    else
      kit->machine->OnStop([kit, handler, context](const char* line) { handler(kit, line, context); });
    return Done();
  });
}

qordd_kit_error qordd_kit_stop_line(qordd_kit* kit, const char** line) {
  return Guarded([&] {
    if (kit == nullptr) return Refused(QORDD_KIT_NO_KIT, "qordd_kit_stop_line: no kit (null)");
    if (line == nullptr) return Refused(QORDD_KIT_BAD_ARGUMENT, "qordd_kit_stop_line: nowhere to put the line (null)");
    *line = kit->machine->StopLine();
    return Done();
  });
}

}  // extern "C"
