#pragma once
// The driver module as the loader takes it.
#include "kernel/module.h"

namespace driver {

kernel::DriverImage Module();

}  // namespace driver
