#pragma once
// A probe image written back as a probe file in the raw image form, to start an edit
// from: what a structured probe lays out, or what a raw one says, field by field.
#include <string>

#include "probe/probe_image.h"

namespace cli {

// The form name the raw image form carries when the tool writes it.
inline constexpr const char* kRawImageForm = "raw_image";

// Each segment's data as pieces at offsets: runs of kZeroRunLeftOut or more zero bytes
// (and the zeros that end a segment) are left out, a piece after them beginning at a
// multiple of 4; runs of kFillRun or more bytes of one other value are fills. Reading
// the text back gives the same image.
inline constexpr std::size_t kZeroRunLeftOut = 16;
inline constexpr std::size_t kFillRun = 32;
std::string RawImageText(const ProbeImage& image);

}  // namespace cli
