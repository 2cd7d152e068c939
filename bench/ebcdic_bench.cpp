// ToEbcdic over 1 MiB of text beside the converter a C++ programmer would otherwise
// reach for, glibc's iconv into CP1047, and beside the bare loop over a 256-entry
// table that it cannot beat. All three convert the same bytes: the 16 segments of a
// huge object, into the 16 segments of another, the same two for all three, since
// where the host blocks fall against each other (4 KB aliasing of loads and stores)
// moves a byte loop's speed by a factor of two.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "report.h"
#include "support/ebcdic.h"

namespace bench {

namespace {

constexpr std::uint16_t kSegments = 16;  // 1 MiB
constexpr std::uint32_t kSegmentSize = 65536;
constexpr std::uint16_t kCall = 32768;  // ToEbcdic counts are 16-bit: two calls a segment

// A machine of its own with no driver in it: ToEbcdic needs only a bound thread.
struct Text {
  platform::Machine machine;
  std::uint16_t source = machine.AllocHuge(kSegments, kSegmentSize, {});
  std::uint16_t target = machine.AllocHuge(kSegments, kSegmentSize, {});

  // The host bytes of each segment, for the peers that work on plain memory.
  std::array<std::uint8_t*, kSegments> sourceBytes{}, targetBytes{};

  static std::uint16_t Selector(std::uint16_t first, int i) {
    return static_cast<std::uint16_t>(first + i * platform::Machine::kHugeIncrement);
  }

  // Printable text in lines, as a driver's messages read.
  Text() {
    static const char kWords[] =
        "the disk controller did not answer within 30 seconds; retry 3 of 5 on unit 1, "
        "cylinder 812, head 4: SEEK FAILED (status 0x51). Press Enter to go on.";
    std::size_t at = 0;
    for (int i = 0; i < kSegments; ++i) {
      sourceBytes[i] = reinterpret_cast<std::uint8_t*>(machine.Bytes(Selector(source, i)).data());
      targetBytes[i] = reinterpret_cast<std::uint8_t*>(machine.Bytes(Selector(target, i)).data());
      for (std::uint32_t j = 0; j < kSegmentSize; ++j, ++at)
        sourceBytes[i][j] = static_cast<std::uint8_t>(at % 97 == 96 ? '\n' : kWords[at % (sizeof kWords - 1)]);
    }
  }

  std::vector<std::uint8_t> Converted() const {
    std::vector<std::uint8_t> all;
    for (const std::uint8_t* t : targetBytes) all.insert(all.end(), t, t + kSegmentSize);
    return all;
  }
};

Text& SharedText() {
  static Text text;
  return text;
}

// From a thread bound to the text's machine.
void ToEbcdicAll(Text& t) {
  for (int i = 0; i < kSegments; ++i)
    for (std::uint16_t at = 0; at < 2; ++at) {
      const auto offset = static_cast<std::uint16_t>(at * kCall);
      support::ToEbcdic({offset, Text::Selector(t.target, i)}, {offset, Text::Selector(t.source, i)}, kCall);
    }
}

void Throughput(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSegments * kSegmentSize);
}

void BM_ToEbcdic1MiB(benchmark::State& state) {
  Text& t = SharedText();
  platform::Machine::Binding self(t.machine, t.machine.KernelProcess());
  for (auto _ : state) {
    ToEbcdicAll(t);
    benchmark::ClobberMemory();
  }
  Throughput(state);
}
BENCHMARK(BM_ToEbcdic1MiB);

// The bare loop: the inverse of the table, and one lookup per byte.
void BM_TableLoop1MiB(benchmark::State& state) {
  Text& t = SharedText();
  std::array<std::uint8_t, 256> inverse{};
  for (int e = 0; e < 256; ++e) inverse[support::EbcdicTable[e]] = static_cast<std::uint8_t>(e);
  for (auto _ : state) {
    for (int i = 0; i < kSegments; ++i) {
      const std::uint8_t* s = t.sourceBytes[i];
      std::uint8_t* d = t.targetBytes[i];
      // Unrolled as ToEbcdic is, so that neither side of the pair gains or loses by
      // where its loop falls against the processor's 64-byte fetch lines.
#pragma GCC unroll 8
      for (std::uint32_t j = 0; j < kSegmentSize; ++j) d[j] = inverse[s[j]];
    }
    benchmark::ClobberMemory();
  }
  Throughput(state);
}
BENCHMARK(BM_TableLoop1MiB);

void BM_Iconv1MiB(benchmark::State& state) {
  Text& t = SharedText();
  iconv_t cd = iconv_open("CP1047", "ISO-8859-1");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    state.SkipWithError("glibc's iconv has no converter into CP1047 here");
    return;
  }
  const auto run = [&] {
    for (int i = 0; i < kSegments; ++i) {
      char* in = reinterpret_cast<char*>(t.sourceBytes[i]);
      char* out = reinterpret_cast<char*>(t.targetBytes[i]);
      std::size_t inLeft = kSegmentSize, outLeft = kSegmentSize;
      if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) return false;
    }
    return true;
  };
  // The two converters must agree on this text, or the race would be between different jobs.
  {
    platform::Machine::Binding self(t.machine, t.machine.KernelProcess());
    ToEbcdicAll(t);
  }
  const std::vector<std::uint8_t> ours = t.Converted();
  if (!run() || t.Converted() != ours) {
    iconv_close(cd);
    state.SkipWithError("iconv into CP1047 did not convert the text as ToEbcdic does");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(run());
    benchmark::ClobberMemory();
  }
  iconv_close(cd);
  Throughput(state);
}
BENCHMARK(BM_Iconv1MiB);

const Pair kIconv({.id = "3",
                   .title = "ToEbcdic, 1 MiB of text",
                   .subject = "BM_ToEbcdic1MiB",
                   .peer = "BM_Iconv1MiB",
                   .peerTitle = "glibc iconv into CP1047",
                   .goal = Goal::ThroughputAtLeast,
                   .limit = 5});
const Pair kTable({.id = "3b",
                   .title = "ToEbcdic, 1 MiB of text",
                   .subject = "BM_ToEbcdic1MiB",
                   .peer = "BM_TableLoop1MiB",
                   .peerTitle = "bare 256-entry table loop",
                   .goal = Goal::TimeAtMost,
                   .limit = 1.2});

}  // namespace

}  // namespace bench
