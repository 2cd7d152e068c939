#pragma once
// `qordd decode --follow LOG`: each record of a record log shown as it is appended,
// until the user ends it with SIGINT or SIGTERM. The records already there come first,
// then each one that `run --log` appends, as soon as it is whole: a record half-written
// waits for the rest. A log that does not exist yet is waited for; one cut back to a
// record shown goes on from there, one emptied or replaced (a new run) is followed
// again from its header, and each is told on standard error (FollowState tells them
// apart). Changes are woken on through inotify on the log's folder, or, where that
// cannot be had (or QORDD_FOLLOW_POLL is set), by looking every few milliseconds.
// SIGINT and SIGTERM end it at once, in a catch-up or a write that waits for its reader.
#include <cstdint>
#include <optional>
#include <string>

#include "cli/log_decode.h"
#include "text/console.h"

namespace cli {

// How often the log is looked at without inotify, and how long a wait with it may
// last before the log is looked at all the same (an event lost on a file system that
// reports changes late).
inline constexpr int kFollowPollMs = 10;
inline constexpr int kFollowBackstopMs = 1000;

// Follows the log at `path`, printing each record to `out` as `decode LOG` prints it
// with the same options (JSON only as JSON Lines: no document frames a log that
// grows); answers the exit status: done once a signal ends it, not done when the
// output could not be written. A file that is no record log, or of a version this
// tool does not read, or a file that is not a regular file (a FIFO), is an InputError.
// With `last`, of the records already in the log when it is first opened (those that
// begin before its end then) only the last `last` the selection takes are shown; 0
// shows only what comes. A log in a folder that does not exist is an InputError at
// once: it could never be made there.
int FollowLog(const std::string& path, const LogDecodeOptions& options, Console& out,
              std::optional<std::uint64_t> last = std::nullopt);

}  // namespace cli
