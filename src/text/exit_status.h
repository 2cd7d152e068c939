#pragma once
// The tool's exit statuses, one meaning each, as README tells them.
namespace cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitNotDone = 1;   // not accepted, nothing delivered, or a record not sound
inline constexpr int kExitBadInput = 2;  // nothing was run

// The exit status of a command by what it showed: done when all of it was sound and the
// records selected were all there.
inline int ShownStatus(bool sound, bool whole) { return sound && whole ? kExitDone : kExitNotDone; }

}  // namespace cli
