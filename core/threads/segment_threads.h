// Worker threads for the segments of a version-2 coded file: a
// spqz::ParallelRunner over BatchWorkers, so that the coded form's
// segments are decoded as the blocks are, on threads that take no signal
// and touch no file.
#pragma once

#include <functional>

#include "spqz/coded_stream.h"
#include "threads/batch_workers.h"

namespace spq {

class SegmentThreads final : public spqz::ParallelRunner, private BatchProcessor {
 public:
  // threads worker threads (none: every job on the calling thread).
  explicit SegmentThreads(int threads) : workers_(threads, *this) {}

  // One job for each worker and one for the calling thread: the segments
  // in memory at once (each up to 256 blocks and its coded bytes).
  int width() const noexcept override { return workers_.workers() + 1; }

  void run(int count, const std::function<void(int)>& job) override {
    job_ = &job;
    for (int i = 0; i < count; ++i) workers_.submit(i);
    for (int i = 0; i < count; ++i) workers_.waitFor(i);
    job_ = nullptr;
  }

 private:
  void process(int /*tools*/, int slot) noexcept override { (*job_)(slot); }

  const std::function<void(int)>* job_ = nullptr;
  BatchWorkers workers_;  // last: its threads stop before what they use goes
};

}  // namespace spq
