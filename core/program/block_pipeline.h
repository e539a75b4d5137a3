// The one way that blocks go through spqpack and spqunpack: read in batches
// on the calling thread, processed (encoded or decoded) on worker threads
// (batch_workers.h), and emitted on the calling thread again, in the order
// they were read.
//
// What goes through it is said by a stage, a class with
//   Batch                        what one slot of the ring holds: a batch of
//                                blocks read, and what processing made of it
//   Tools                        what one thread processes a batch with (its
//                                encoder, say)
//   BatchRead fill(Batch&)       reads the next batch of the input
//   static void work(Tools&, Batch&) noexcept
//                                processes a batch, on whichever thread takes
//                                it: it touches nothing but these two, and
//                                allocates nothing
//   void emit(const Batch&)      writes a processed batch out
//   bool nextReadWaits()         whether reading on would wait for a stream
//   void passOnToReader()        hands what was emitted on to the reader of
//                                the output
// fill, emit, nextReadWaits and passOnToReader are called on the calling
// thread alone. A batch need not be a fixed number of blocks: it is
// whatever work can be done without the batches beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "threads/batch_workers.h"

namespace spq {

// What filling one batch gave.
struct BatchRead {
  bool holdsBlocks = false;  // false: the slot stays empty and is not processed
  bool last = false;         // nothing is read after this batch
};

template <class Stage>
class BlockPipeline final : private BatchProcessor {
 public:
  using Batch = typename Stage::Batch;
  using Tools = typename Stage::Tools;

  // The ring of batches for threads worker threads (none: everything on
  // this one), the tools for each of them and for this thread
  // (makeTools() gives a std::unique_ptr<Tools> each time), and then the
  // threads: everything the workers use is made before they start. Throws
  // std::bad_alloc.
  template <class MakeTools>
  BlockPipeline(Stage& stage, int threads, MakeTools&& makeTools)
      : stage_(stage),
        batches_(std::make_unique_for_overwrite<Batch[]>(
            static_cast<std::size_t>(BatchWorkers::slotsFor(threads)))),
        tools_(madeTools(BatchWorkers::toolsFor(threads), makeTools)),
        own_(std::in_place, threads, static_cast<BatchProcessor&>(*this)),
        workers_(*own_) {}

  // The same on the threads of a pool that this pipeline borrows for its
  // run (BatchWorkers::lendTo), such as a coder's, so that the blocks and
  // the coder's jobs share them.
  template <class MakeTools>
  BlockPipeline(Stage& stage, BatchWorkers& pool, MakeTools&& makeTools)
      : stage_(stage),
        batches_(std::make_unique_for_overwrite<Batch[]>(static_cast<std::size_t>(pool.slots()))),
        tools_(madeTools(pool.tools(), makeTools)),
        workers_(pool) {
    workers_.lendTo(this);
  }

  // The pool's batches are done with before the ring and the tools go.
  ~BlockPipeline() {
    if (!own_) workers_.lendTo(nullptr);
  }

  BlockPipeline(const BlockPipeline&) = delete;
  BlockPipeline& operator=(const BlockPipeline&) = delete;

  // Runs the whole input through: fills free slots in turn, and emits each
  // batch as soon as it and every one before it are processed. Before a
  // read that would wait for a stream, every batch read is emitted and
  // passed on, so that what has come in goes out while the run waits; more
  // are read ahead only while a slot is free. What the stage's steps throw
  // ends the run (the workers are stopped when the pipeline is destroyed).
  void run() {
    const int slots = workers_.slots();
    std::int64_t filled = 0;
    std::int64_t emitted = 0;
    bool inputLeft = true;
    while (inputLeft || emitted < filled) {
      const int oldest = static_cast<int>(emitted % slots);
      const bool mayFill = inputLeft && filled - emitted < slots;
      if (emitted < filled && (!mayFill || workers_.processed(oldest) || stage_.nextReadWaits())) {
        workers_.waitFor(oldest);
        stage_.emit(batch(oldest));
        ++emitted;
        continue;
      }
      // Every batch read so far is emitted: a reader downstream gets them
      // while the stream keeps this run waiting.
      if (stage_.nextReadWaits()) stage_.passOnToReader();
      const int slot = static_cast<int>(filled % slots);
      const BatchRead read = stage_.fill(batch(slot));
      inputLeft = !read.last;
      if (read.holdsBlocks) {
        workers_.submit(slot);
        ++filled;
      }
    }
  }

 private:
  template <class MakeTools>
  static std::vector<std::unique_ptr<Tools>> madeTools(int count, MakeTools& makeTools) {
    std::vector<std::unique_ptr<Tools>> tools;
    for (int i = 0; i < count; ++i) tools.push_back(makeTools());
    return tools;
  }

  void process(int tools, int slot) noexcept override {
    Stage::work(*tools_[static_cast<std::size_t>(tools)], batch(slot));
  }

  Batch& batch(int slot) noexcept { return batches_[static_cast<std::size_t>(slot)]; }

  Stage& stage_;
  std::unique_ptr<Batch[]> batches_;
  std::vector<std::unique_ptr<Tools>> tools_;
  // After what its threads use: they stop before that goes.
  std::optional<BatchWorkers> own_;
  BatchWorkers& workers_;  // own_ or the pool borrowed
};

}  // namespace spq
