// Worker threads for the segments of a version-2 coded file: a
// spqz::ParallelRunner over BatchWorkers, so that the coded form's
// segments are coded and decoded as the blocks are, on threads that take
// no signal and touch no file. A block pipeline may borrow the same
// threads (workers()), so that one pool runs both.
#pragma once

#include <functional>

#include "spqz/coded_stream.h"
#include "threads/batch_workers.h"

namespace spq {

class SegmentThreads final : public spqz::ParallelRunner {
 public:
  // threads worker threads (none: every job on the calling thread).
  explicit SegmentThreads(int threads) : workers_(threads) {}

  // One job for each worker and one for the calling thread: the segments
  // in memory at once (each up to 256 blocks and its coded bytes).
  int width() const noexcept override { return workers_.workers() + 1; }

  void run(int count, const std::function<void(int)>& job) override {
    workers_.runJobs(count, job);
  }

  BatchWorkers& workers() noexcept { return workers_; }

 private:
  BatchWorkers workers_;
};

}  // namespace spq
