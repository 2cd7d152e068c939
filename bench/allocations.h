#pragma once
// Allocations counted through the binary's own global operator new, by whose code was
// running on the allocating thread: the driver's, the stand-in's while the driver had
// called into it, or anything else (the stand-in's kernel side around the driver's
// calls: request packets, segment locks).
#include <cstdint>

namespace bench {

enum class Where : int { Elsewhere, Driver, StandInForDriver };

// Sets what the running thread is doing until the scope ends.
class WhereScope {
 public:
  explicit WhereScope(Where w);
  ~WhereScope();
  WhereScope(const WhereScope&) = delete;
  WhereScope& operator=(const WhereScope&) = delete;

 private:
  Where previous_;
};

struct AllocationCounts {
  std::uint64_t driver = 0;
  std::uint64_t standInForDriver = 0;
  std::uint64_t elsewhere = 0;
};

// Counting runs on every thread between these two.
void StartCounting();
AllocationCounts StopCounting();

}  // namespace bench
