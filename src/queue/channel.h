#pragma once
// Opening and closing a channel. These run in a process, on a thread bound to it, and
// reach the kernel only through the process services.
#include <cstdint>

#include "queue/channel_record.h"
#include "support/far_ptr.h"

namespace queue {

using support::FarPtr;

// Creates (create nonzero) or opens the channel whose name is the NUL-terminated text at
// `name`, filling the caller's record or, for a null record, one it allocates; answers
// the record, or null. A name that is empty, longer than kMaxChannelName or not
// terminated within its segment is refused before anything is allocated or asked of the
// kernel. On any failure nothing is left behind: no queue or semaphore it created or
// opened, no record it allocated. A caller's record is never freed.
FarPtr OpenChannel(FarPtr record, FarPtr name, std::uint16_t create);

// Closes the record's queue and semaphore; the creator's close removes the queue. Frees
// the record when OpenChannel allocated it. A null record is left alone.
void CloseChannel(FarPtr record);

}  // namespace queue
