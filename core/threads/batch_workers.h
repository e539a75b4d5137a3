// Worker threads that process batches of blocks (encode or decode them)
// while the thread that made them reads the input and writes the output,
// both in block order; BlockPipeline (block_pipeline.h) runs them.
//
// The batches live in a fixed ring of slots that the caller owns; a slot is
// filled by the caller, processed by one thread and emitted by the caller,
// and then filled again, so the memory of a run is bounded by the ring,
// however long the input is. Every worker starts with every asynchronous
// signal blocked: the signals that remove an unfinished output are taken by
// the calling thread alone, and so is the window around the rename in which
// they are held back. A worker allocates nothing and touches no file; it
// works only on the slot it is given, with the tools of its own.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace spq {

// What the threads do with a batch: process(tools, slot) works on the batch
// in slot with the tools numbered tools (0 to threads - 1 for the workers,
// threads for the calling thread), on whichever thread takes the batch.
class BatchProcessor {
 public:
  virtual void process(int tools, int slot) noexcept = 0;

 protected:
  ~BatchProcessor() = default;
};

class BatchWorkers {
 public:
  // Keeps the state of the caller's slotsFor(threads) slots and starts up
  // to threads workers that hand them to processor; a thread that cannot be
  // started is done without, and with none every batch is processed by the
  // calling thread in submit(). Throws std::bad_alloc before any thread is
  // started.
  BatchWorkers(int threads, BatchProcessor& processor);
  // The same threads with no processor yet: they run jobs (runJobs) until
  // one is lent them (lendTo), so that a block pipeline and the jobs of a
  // coder share one pool.
  explicit BatchWorkers(int threads);
  // Stops the workers and waits for them: each finishes the batch it is
  // processing; a batch that no worker has taken is left unprocessed.
  ~BatchWorkers();

  BatchWorkers(const BatchWorkers&) = delete;
  BatchWorkers& operator=(const BatchWorkers&) = delete;

  // The slots for the given number of worker threads.
  static int slotsFor(int threads) noexcept { return threads == 0 ? 1 : 2 * threads + 2; }
  // The sets of tools that process() is called with: one per worker, and
  // one for the calling thread.
  static int toolsFor(int threads) noexcept { return threads + 1; }

  int slots() const noexcept { return static_cast<int>(done_.size()); }
  int workers() const noexcept { return static_cast<int>(threads_.size()); }
  // The sets of tools for the threads asked for (toolsFor).
  int tools() const noexcept { return ownTools_ + 1; }

  // Hands over the filled slot to be processed; slots go in ring order.
  void submit(int slot);
  // True once the batch in slot is processed.
  bool processed(int slot);
  // Waits until the batch in slot is processed; meanwhile processes on
  // this thread the batches that no worker has begun (slot first, if it is
  // one of them), rather than wait for a worker to.
  void waitFor(int slot);

  // Hands the slots over to processor, or with none takes them back: then
  // a batch no worker has begun is dropped, and the call returns once those
  // begun are processed.
  void lendTo(BatchProcessor* processor);

  // Runs job(0) to job(count - 1) on the workers and this thread, before
  // the batches that wait, and returns once all are done. Each job catches
  // what it throws.
  void runJobs(int count, const std::function<void(int)>& job);

 private:
  BatchWorkers(int threads, BatchProcessor* processor);

  struct Start {
    BatchWorkers* workers;
    int index;
  };
  static void* run(void* start) noexcept;
  void work(int index) noexcept;
  void stop() noexcept;

  BatchProcessor* processor_;
  int ownTools_;  // the calling thread's tools
  std::mutex mutex_;
  std::condition_variable submitted_;  // a batch waits, or the workers are to stop
  std::condition_variable finished_;   // a batch is processed
  std::vector<unsigned char> done_;    // per slot: processed since it was last submitted
  std::vector<int> queue_;             // slots in the order submitted, a ring as long as the slots
  std::int64_t submittedCount_ = 0;
  std::int64_t takenCount_ = 0;
  int awaited_ = -1;         // the slot that waitFor() sleeps on, so that no other batch wakes it
  int busy_ = 0;             // batches being processed by the workers
  bool reclaiming_ = false;  // lendTo(nullptr) waits for them
  // The jobs of runJobs: the next one to take, how many are done.
  const std::function<void(int)>* job_ = nullptr;
  int jobCount_ = 0;
  int jobNext_ = 0;
  int jobsDone_ = 0;
  bool stopping_ = false;
  std::vector<Start> starts_;
  std::vector<pthread_t> threads_;
};

}  // namespace spq
