// How many threads encode or decode the blocks of a run.
#pragma once

#include <cstdint>
#include <optional>

namespace spq {

// Blocks that one thread processes at a time: about 160 us of work, so that
// handing a batch over costs little beside it.
inline constexpr int kBlocksPerBatch = 32;

// The default: every core the process may run on, at most this many.
inline constexpr int kDefaultMostThreads = 16;

// The cores that the process may run on (its CPU affinity), at least 1 and
// at most kMaxThreads.
int usableCores() noexcept;

// The threads asked for: requested as -j gives it (0: every usable core),
// or without -j every usable core up to kDefaultMostThreads.
int requestedThreads(std::optional<int> requested) noexcept;

// The worker threads for a run of blocks blocks with threads asked for:
// none for one thread, or when the blocks fill no more than one batch (the
// calling thread processes them itself); otherwise one per batch, at most
// threads.
int workersFor(int threads, std::int64_t blocks) noexcept;

// The worker threads for a coded file of blocks blocks in segments of 256,
// each decoded with its blocks by one thread: the calling thread is one
// of the threads asked for, and takes a segment when it would otherwise
// wait. None for one thread or one segment; otherwise one fewer than the
// threads, and than the segments.
int segmentWorkersFor(int threads, std::int64_t blocks) noexcept;

}  // namespace spq
