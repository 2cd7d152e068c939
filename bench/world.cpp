#include "world.h"

#include <cstdio>
#include <cstdlib>

#include "driver/module.h"

namespace bench {

World::World(const platform::DriverImage& image) {
  if (const char* why = Boot(true, &image)) {
    std::fprintf(stderr, "qordd_bench: the driver did not boot on the stand-in: %s\n", why);
    std::abort();
  }
}

World::World() : World(driver::Module()) {}

}  // namespace bench
