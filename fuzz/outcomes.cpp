#include "fuzz/outcomes.h"

#include <cstdlib>

namespace fuzzing {

namespace {

std::FILE* OutcomeFile() {
  static std::FILE* const file = [] {
    const char* path = std::getenv("QORDD_FUZZ_OUTCOMES");
    return path && *path ? std::fopen(path, "a") : nullptr;
  }();
  return file;
}

}  // namespace

bool Outcome::Wanted() { return OutcomeFile() != nullptr; }

// FNV-1a: enough to tell outcomes apart, and the same on every machine.
std::uint64_t Outcome::Mix(std::uint64_t h, const std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3u;
  return h;
}

void Outcome::Add(std::span<const std::byte> bytes) {
  if (Wanted()) hash_ = Mix(hash_, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void Outcome::Add(std::span<const std::uint8_t> bytes) {
  if (Wanted()) hash_ = Mix(hash_, bytes.data(), bytes.size());
}

void Outcome::Add(std::uint64_t value) {
  std::uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(value >> (8 * i));
  Add(std::span<const std::uint8_t>(b));
}

void Outcome::Write(const std::uint8_t* input, std::size_t size) const {
  std::FILE* f = OutcomeFile();
  if (f == nullptr) return;
  std::fprintf(f, "%016llx %016llx\n", static_cast<unsigned long long>(Mix(0xcbf29ce484222325u, input, size)),
               static_cast<unsigned long long>(hash_));
  std::fflush(f);
}

}  // namespace fuzzing
