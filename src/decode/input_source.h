#pragma once
// An input file as the record log reader reads it.
#include <cstddef>
#include <cstdint>

#include "decode/record_log.h"
#include "text/input_file.h"

namespace cli {

class InputSource : public ByteSource {
 public:
  explicit InputSource(InputFile& in) : in_(in) {}
  std::size_t Read(std::uint8_t* to, std::size_t n) override { return in_.Read(to, n); }

 private:
  InputFile& in_;
};

}  // namespace cli
