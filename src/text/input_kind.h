#pragma once
// What kind of file an input is, told from its first bytes, so that a file given to
// the wrong command is named for what it is (and the command that takes it) instead of
// being read as what it is not. A decision is made only where it is certain: a record
// log begins with its magic; JSON begins, after white space, with { or [ and holds no
// control byte but white space, which no record can (its first entry's length field
// holds a zero byte). Anything else is read as the command reads it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace cli {

// The first bytes of every record log.
inline constexpr char kLogMagic[8] = {'Q', 'O', 'R', 'D', 'D', 'L', 'O', 'G'};

// What a command reads a file as.
enum class InputKind {
  kAny,     // no expectation: the reader judges the bytes
  kJson,    // a probe or scenario file
  kRecord,  // a record, or a record log
};

bool LooksLikeLog(std::span<const std::uint8_t> bytes);  // it begins with the magic
// Whether `head`, a file's first bytes, is certainly JSON text.
bool LooksLikeJson(std::string_view head);

// Why a file whose first bytes are `head` is not what a command reading `expects`
// takes (`kind` is what that command calls its file, "a probe file"), with the command
// that takes it; none when it may be.
std::optional<std::string> WrongKind(std::string_view head, InputKind expects, const char* kind);

}  // namespace cli
