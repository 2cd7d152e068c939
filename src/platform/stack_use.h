#pragma once
// How deep the code on a thread's host stack goes: the bytes below the running frame
// painted with a pattern before an entry runs, and scanned once it has returned for the
// lowest byte it overwrote. The stand-in gives each thread a kernel stack of a stated
// size at task time and each interrupt an interrupt stack of its own, and stops the
// machine when an entry or a handler goes deeper than its stack.
#include <cstddef>
#include <cstdint>

namespace platform {

struct Cpu;

// The stacks the stand-in gives, in host bytes of the optimised build: the few KB a
// driver had on the real machine, the kernel stack at task time and the interrupt stack
// at interrupt time. Host frames are wider than 16-bit ones (64-bit return addresses,
// saved registers and pointers, the stand-in's checks under every far access), so the
// same code needs more here; what the driver's entries take is in docs/reliability.md.
// Sanitizer and unoptimised builds inflate frames several times; the sizes scale with
// them, so that the stand-in stops only what would overflow in the optimised build.
// g++ says a sanitizer is on by a macro, clang (the fuzz targets' compiler) by a feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QORDD_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QORDD_SANITIZED_BUILD 1
#endif
#endif
#if defined(QORDD_SANITIZED_BUILD)
inline constexpr std::uint32_t kStackBuildScale = 8;
#elif !defined(__OPTIMIZE__)
inline constexpr std::uint32_t kStackBuildScale = 4;
#else
inline constexpr std::uint32_t kStackBuildScale = 1;
#endif
inline constexpr std::uint32_t kKernelStackBytes = 8192 * kStackBuildScale;
inline constexpr std::uint32_t kInterruptStackBytes = 4096 * kStackBuildScale;

// The deepest use seen on one thread, per context, in host bytes: of the driver's
// entries at task time and in INIT from the far call into them, of interrupt handlers
// from the interrupted point.
struct StackUse {
  std::uint32_t task = 0;
  std::uint32_t init = 0;
  std::uint32_t interrupt = 0;
};

// Whether measurements take the whole depth, for the figures a test reads
// (Machine::StackUseOf), or only guard the stack's end: the bytes just beyond its size
// painted and looked at, which is all the check for an overflow needs and costs a
// fraction of painting and scanning the whole stack at every entry. For the whole
// program, from the next measurement on; off until set.
void MeasureStackDepth(bool whole);
bool StackDepthMeasured();

// One measurement, from construction to Finish, of the host stack below the frame that
// constructs it. It paints `size` bytes and a little beyond, so that a use deeper than
// the stack is seen (with the depth not measured, only the bytes beyond). Measurements nest (an interrupt taken inside
// an entry): the inner one's bytes do not count in the outer one's, as the interrupt stack is another stack.
class StackMeasure {
 public:
  StackMeasure(Cpu& cpu, std::byte* top, std::uint32_t size);
  ~StackMeasure();
  StackMeasure(const StackMeasure&) = delete;
  StackMeasure& operator=(const StackMeasure&) = delete;

  // The deepest use since construction, in bytes below `top`; with the depth not
  // measured, 0 unless the stack overflowed.
  std::uint32_t Finish();

 private:
  void Pause();   // an inner measurement begins: what was used so far is kept
  void Resume();  // it has ended: the bytes it used are painted again

  Cpu& cpu_;
  StackMeasure* outer_;
  std::byte* top_;
  std::byte* floor_;    // the lowest byte painted
  std::byte* painted_;  // the end of what is painted: top_, or the guard's end
  std::byte* lowest_;   // the lowest byte seen overwritten so far; top_ for none
  bool finished_ = false;
};

// The lowest address the running host thread may paint: its stack's end, past the
// guard. Taken once when a thread binds.
std::byte* HostStackEnd();

}  // namespace platform
