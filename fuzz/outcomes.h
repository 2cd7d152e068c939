#pragma once
// What each input gave, as a digest, for runs that check the targets are deterministic.
// When QORDD_FUZZ_OUTCOMES names a file, every input appends one line to it: the
// digest of the input and the digest of what the target saw it give. The same inputs
// run in another order, or each in a process of its own, must give the same lines:
// anything an input left behind on the machine that the next one found would show as
// a difference (scripts/fuzz.sh determinism).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace fuzzing {

class Outcome {
 public:
  // Whether outcomes are being written in this run; when not, Add costs nothing.
  static bool Wanted();

  void Add(std::span<const std::byte> bytes);
  void Add(std::span<const std::uint8_t> bytes);
  void Add(std::uint64_t value);
  // Appends the line for this input.
  void Write(const std::uint8_t* input, std::size_t size) const;

 private:
  static std::uint64_t Mix(std::uint64_t h, const std::uint8_t* p, std::size_t n);
  std::uint64_t hash_ = 0xcbf29ce484222325u;
};

}  // namespace fuzzing
