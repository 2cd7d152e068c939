#pragma once
// One kit's machine: the driver booted on the stand-in, a calling driver's thread that
// makes the report entry's calls and the calling driver's stores, the reading process
// on a thread of its own, the caller memory handed out, and what a stop left. The C
// calls of qordd/kit.h check their arguments and then come here; this is all harness
// (host/) and stand-in, put together.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/booted_machine.h"
#include "host/bound_thread.h"
#include "host/reader_thread.h"
#include "platform/clock.h"
#include "platform/far_ptr.h"
#include "platform/machine.h"
#include "qordd/kit.h"

namespace kit {

struct Options {
  std::uint64_t memory = std::uint64_t{16} << 20;
  std::uint16_t readCount = 50000;
  std::optional<platform::DateTime> fixed = platform::DateTime{};  // none: the host's clock
};

// A call's answer: its code, and the line that tells what was wrong.
struct Answer {
  qordd_kit_error code = QORDD_KIT_OK;
  std::string text;
};

class KitMachine {
 public:
  // The machine booted and the reader's device open, or the line of why not.
  static std::unique_ptr<KitMachine> Open(const Options& options, std::string& why);
  // Ends the machine, or, when it has stopped, leaves it where it stopped until the
  // program ends.
  static void Close(std::unique_ptr<KitMachine> machine);
  KitMachine(const KitMachine&) = delete;
  KitMachine& operator=(const KitMachine&) = delete;

  // Caller memory: a segment or a huge object, their selectors kept with their sizes.
  Answer Segment(std::uint32_t size, bool readOnly, platform::FarPtr& at);
  Answer Huge(std::uint16_t segments, platform::FarPtr& at);
  Answer Host(platform::FarPtr at, std::uint32_t length, void*& host);

  // On the calling driver's thread, waiting until it is done or the machine stopped.
  Answer Store(platform::FarPtr at, const void* bytes, std::uint32_t length);
  Answer Call(bool atInterrupt, std::span<const std::uint16_t, QORDD_REPORT_ARGUMENT_WORDS> words);

  Answer NextRecord(std::uint32_t deadlineMs, qordd_kit_read& read);
  Answer RecordJson(const char*& json);
  std::vector<platform::ServiceCall> ServiceLog() { return booted_->machine.ServiceLog(); }

  // The stop: the handler told of it once, at the first call that meets it.
  using StopHandler = std::function<void(const char* line)>;
  void OnStop(StopHandler handler);
  bool Stopped() const { return stopped_; }
  const char* StopLine() const { return stopped_ ? stopLine_.c_str() : nullptr; }
  // When the machine has stopped: tells the handler, the first time, and answers
  // QORDD_KIT_STOPPED with the line.
  Answer StoppedAnswer();

 private:
  KitMachine() = default;
  // Runs fn on the calling driver's thread; false when the machine stopped instead.
  bool OnCallingThread(std::function<void()> fn);
  void Park(const char* line);

  // Made and ended on threads of their own, so that no thread of the test's is bound
  // to the machine: the machine's first thread is the one that booted it, at rest.
  std::unique_ptr<host::BootedMachine> booted_;
  std::unique_ptr<host::BoundThread> calling_;
  std::unique_ptr<host::ReaderThread> reader_;
  std::uint16_t readCount_ = 0;

  std::map<std::uint16_t, std::uint32_t> sizes_;  // each selector handed out, and its segment's size

  bool readPending_ = false;  // a READ handed to the reader that has not yet returned
  std::vector<std::uint8_t> record_;
  bool delivered_ = false;
  std::string json_;

  std::atomic<bool> stopped_{false};
  std::string stopLine_;  // written before stopped_ is set
  StopHandler handler_;
  bool told_ = false;
  std::mutex park_;
  std::condition_variable never_;
};

}  // namespace kit
