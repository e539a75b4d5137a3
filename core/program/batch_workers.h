// Worker threads that code batches of blocks (encode or decode them) while
// the thread that made them reads the input and writes the output, both in
// block order.
//
// The batches live in a fixed ring of slots that the caller owns; a slot is
// filled by the caller, coded by one worker and written by the caller, and
// then filled again, so the memory of a run is bounded by the ring, however
// long the input is. Every worker starts with every asynchronous signal
// blocked: the signals that remove an unfinished output are taken by the
// calling thread alone, and so is the window around the rename in which
// they are held back. A worker allocates nothing and touches no file; it
// works only on the slot it is given, with the coder of its own.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace spq {

class BatchWorkers {
 public:
  // Codes the batch in slot with coder number coder: 0 to threads - 1 for
  // the workers, threads for the calling thread.
  using CodeBatch = void (*)(void* context, int coder, int slot) noexcept;

  // Keeps the state of the caller's slotsFor(threads) slots and starts up
  // to threads workers; a thread that cannot be started is done without,
  // and with none every batch is coded by the calling thread in submit().
  // Throws std::bad_alloc before any thread is started.
  BatchWorkers(int threads, CodeBatch code, void* context);
  // Stops the workers and waits for them: each finishes the batch it is
  // coding; a batch that no worker has taken is left uncoded.
  ~BatchWorkers();

  BatchWorkers(const BatchWorkers&) = delete;
  BatchWorkers& operator=(const BatchWorkers&) = delete;

  // The slots for the given number of worker threads.
  static int slotsFor(int threads) noexcept { return threads == 0 ? 1 : 2 * threads + 2; }
  // The coders that code is called with: one per worker, and one for the
  // calling thread.
  static int codersFor(int threads) noexcept { return threads + 1; }

  int slots() const noexcept { return static_cast<int>(done_.size()); }
  int workers() const noexcept { return static_cast<int>(threads_.size()); }

  // Hands over the filled slot to be coded; slots go in ring order.
  void submit(int slot);
  // True once the batch in slot is coded.
  bool coded(int slot);
  // Waits until the batch in slot is coded; codes it on this thread when no
  // worker has begun it, rather than wait for one to.
  void waitFor(int slot);

 private:
  struct Start {
    BatchWorkers* workers;
    int index;
  };
  static void* run(void* start) noexcept;
  void work(int index) noexcept;
  void stop() noexcept;

  CodeBatch code_;
  void* context_;
  int ownCoder_;  // the calling thread's coder
  std::mutex mutex_;
  std::condition_variable submitted_;  // a batch waits, or the workers are to stop
  std::condition_variable finished_;   // a batch is coded
  std::vector<unsigned char> done_;    // per slot: coded since it was last submitted
  std::vector<int> queue_;             // slots in the order submitted, a ring as long as the slots
  std::int64_t submittedCount_ = 0;
  std::int64_t takenCount_ = 0;
  int awaited_ = -1;  // the slot that waitFor() sleeps on, so that no other batch wakes it
  bool stopping_ = false;
  std::vector<Start> starts_;
  std::vector<pthread_t> threads_;
};

// The caller's side of a run's workers: a Batch for each slot of the ring
// and a Coder for each thread (codersFor), all made before any worker
// starts, so that no worker allocates. Throws std::bad_alloc.
template <class Batch, class Coder>
class CodingRing {
 public:
  // makeCoder() gives a std::unique_ptr<Coder>, once for each coder.
  template <class MakeCoder>
  CodingRing(int workers, MakeCoder&& makeCoder)
      : batches_(std::make_unique_for_overwrite<Batch[]>(
            static_cast<std::size_t>(BatchWorkers::slotsFor(workers)))) {
    for (int i = 0; i < BatchWorkers::codersFor(workers); ++i) coders_.push_back(makeCoder());
  }

  Batch& batch(int slot) noexcept { return batches_[static_cast<std::size_t>(slot)]; }
  Coder& coder(int index) noexcept { return *coders_[static_cast<std::size_t>(index)]; }

 private:
  std::unique_ptr<Batch[]> batches_;
  std::vector<std::unique_ptr<Coder>> coders_;
};

// What reading one batch into a slot gave.
struct BatchRead {
  bool holdsBlocks = false;  // false: the slot stays empty and is not coded
  bool last = false;         // nothing is read after this batch
};

// Runs the blocks of an input through workers: read(slot) fills the slot
// with the next batch of the input, and write(slot) writes a coded one out;
// both are called on this thread alone, in batch order. A batch is written
// as soon as it and every one before it are coded, and before a read that
// would wait for a stream (inputWaits() says so), so that what has come in
// goes out; more are read ahead only while a slot is free. What read or
// write throws ends the run (the workers are stopped when they are
// destroyed).
template <class Read, class Write, class InputWaits>
void codeInOrder(BatchWorkers& workers, Read&& read, Write&& write, InputWaits&& inputWaits) {
  const int slots = workers.slots();
  std::int64_t filled = 0;
  std::int64_t written = 0;
  bool inputLeft = true;
  while (inputLeft || written < filled) {
    const int oldest = static_cast<int>(written % slots);
    const bool mayRead = inputLeft && filled - written < slots;
    if (written < filled && (!mayRead || workers.coded(oldest) || inputWaits())) {
      workers.waitFor(oldest);
      write(oldest);
      ++written;
      continue;
    }
    const int slot = static_cast<int>(filled % slots);
    const BatchRead batch = read(slot);
    inputLeft = !batch.last;
    if (batch.holdsBlocks) {
      workers.submit(slot);
      ++filled;
    }
  }
}

}  // namespace spq
