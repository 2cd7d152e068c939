// Allocations on the driver's paths, per probe: the report entry with FormatProbe and
// the read handler, over the round trips of the fullest probe, and FormatProbe alone.
// The driver's entry points and the stand-in's device helper entry are wrapped so that
// each allocation is put down to the code that made it.
#include <array>
#include <cstdio>
#include <cstdlib>

#include "allocations.h"
#include "cases.h"
#include "delivery.h"
#include "driver/module.h"
#include "platform/machine.h"
#include "probes.h"
#include "record/formatter.h"
#include "record/record_buffer.h"
#include "report.h"
#include "world.h"

namespace bench {

namespace {

constexpr std::size_t kMostEntries = 4;
std::array<platform::EntryRoutine, kMostEntries> gDriverEntries{};
platform::EntryRoutine gDevHlp = nullptr;

template <std::size_t I>
void DriverEntry(platform::Registers& r) {
  WhereScope driver(Where::Driver);
  gDriverEntries[I](r);
}
constexpr platform::EntryRoutine kWrappers[kMostEntries] = {DriverEntry<0>, DriverEntry<1>, DriverEntry<2>,
                                                            DriverEntry<3>};

void DevHlp(platform::Registers& r) {
  WhereScope standIn(Where::StandInForDriver);
  gDevHlp(r);
}

// The driver's module with every entry point marked as the driver's code.
platform::DriverImage MarkedModule() {
  platform::DriverImage image = driver::Module();
  if (image.codeEntries.size() > kMostEntries) {
    std::fputs("qordd_bench: the module has more entry points than can be marked\n", stderr);
    std::abort();
  }
  for (std::size_t i = 0; i < image.codeEntries.size(); ++i) {
    gDriverEntries[i] = image.codeEntries[i].second;
    image.codeEntries[i].second = kWrappers[i];
  }
  return image;
}

std::string PerProbe(std::uint64_t count, int probes) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.3g (%llu in %d probes)", static_cast<double>(count) / probes,
                static_cast<unsigned long long>(count), probes);
  return buf;
}

}  // namespace

void CountAllocations(int probes) {
  World w(MarkedModule());
  gDevHlp = w.machine.FindEntry(w.machine.DevHlpEntry());
  w.machine.RegisterEntry(w.machine.DevHlpEntry(), DevHlp);
  const PlacedProbe probe = PlaceFullestProbe(w.machine);

  AllocationCounts trips;
  {
    Delivery delivery(w, probe.block);
    for (int i = 0; i < 100; ++i) delivery.Next();  // the stand-in's own tables have settled
    StartCounting();
    for (int i = 0; i < probes; ++i) delivery.Next();
    delivery.Settle();  // the last record delivered too
    trips = StopCounting();
  }

  AllocationCounts alone;
  {
    platform::Machine::KernelSection inKernel;
    WhereScope driver(Where::Driver);
    StartCounting();
    for (int i = 0; i < probes; ++i) {
      record::EmptyRecord();
      record::FormatProbe(probe.block, static_cast<std::uint32_t>(i));
    }
    alone = StopCounting();
  }

  const char* none = "0 (the driver's own)";
  AddRow({"6", "allocations per round trip of the fullest probe: the driver's own code", PerProbe(trips.driver, probes),
          "limit: 0", "-", none, trips.driver == 0 ? "yes" : "no"});
  AddRow({"6b", "allocations per FormatProbe of the fullest probe, called alone", PerProbe(alone.driver, probes),
          "limit: 0", "-", none, alone.driver == 0 ? "yes" : "no"});
  AddRow({"6c", "allocations per round trip: the stand-in, inside the driver's device helper calls",
          PerProbe(trips.standInForDriver, probes), "no limit: the stand-in's", "-", "-", "n/a"});
  AddRow({"6d", "allocations per round trip: the stand-in, around the driver (request packet, buffer lock)",
          PerProbe(trips.elsewhere, probes), "no limit: the stand-in's", "-", "-", "n/a"});
}

}  // namespace bench
