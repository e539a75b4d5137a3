/*
 * Turns the thread request, CPU affinity and block count into worker counts, 0 meaning the calling
 * thread works alone.
 */
#include "program/thread_count.h"

#include <sched.h>

#include <algorithm>

#include "program/command_line.h"
#include "spqz/segment_coder.h"

namespace spq {

int usableCores() noexcept {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  // This fails when the kernel's CPU mask is larger than cpu_set_t; one core is then assumed.
  if (::sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
  return std::clamp(CPU_COUNT(&cores), 1, kMaxThreads);
}

int requestedThreads(std::optional<int> requested) noexcept {
  if (!requested) return std::min(usableCores(), kDefaultMostThreads);
  return *requested == 0 ? usableCores() : *requested;
}

int workersFor(int threads, std::int64_t blocks) noexcept {
  // Rounds up: 33 blocks make 2 batches.
  const std::int64_t batches = (blocks + kBlocksPerBatch - 1) / kBlocksPerBatch;
  if (threads <= 1 || batches <= 1) return 0;
  return static_cast<int>(std::min<std::int64_t>(threads, batches));
}

int segmentWorkersFor(int threads, std::int64_t blocks) noexcept {
  const std::int64_t segments = (blocks + spqz::kSegmentBlocks - 1) / spqz::kSegmentBlocks;
  if (threads <= 1 || segments <= 1) return 0;
  // With 8 threads and 3 segments, min(8, 3) - 1 gives 2 workers.
  return static_cast<int>(std::min<std::int64_t>(threads, segments) - 1);
}

}  // namespace spq
