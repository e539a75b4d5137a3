// The block pipeline on a stage of its own: batches of any size come out
// in the order they were read, whatever the number of threads; before a read
// that would wait, every batch read is out already; and a step that throws
// ends the run with the workers stopped.
#include "program/block_pipeline.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace spq {
namespace {

// A batch of up to 8 numbers, the next ones counting from 0, and their
// squares once processed.
struct NumberBatch {
  int index = 0;  // of the batch, counting from 0
  int count = 0;
  std::array<std::int64_t, 8> numbers{};
  std::array<std::int64_t, 8> squares{};
};

struct Squarer {
  std::int64_t batches = 0;  // processed with these tools
};

// batchCount batches of 1 to 8 numbers; a read waits before every batch
// whose index waitsEvery divides (0: never).
class NumberStage {
 public:
  using Batch = NumberBatch;
  using Tools = Squarer;

  NumberStage(int batchCount, int waitsEvery) : batchCount_(batchCount), waitsEvery_(waitsEvery) {}

  BatchRead fill(NumberBatch& batch) {
    batch.index = filled_;
    batch.count = 1 + filled_ % 8;
    for (int i = 0; i < batch.count; ++i) batch.numbers[static_cast<std::size_t>(i)] = next_++;
    ++filled_;
    return BatchRead{true, filled_ == batchCount_};
  }

  static void work(Squarer& squarer, NumberBatch& batch) noexcept {
    for (int i = 0; i < batch.count; ++i) {
      const auto n = batch.numbers[static_cast<std::size_t>(i)];
      batch.squares[static_cast<std::size_t>(i)] = n * n;
    }
    ++squarer.batches;
  }

  void emit(const NumberBatch& batch) {
    if (batch.index == throwAt) throw std::runtime_error("emit failed");
    if (onEmit) onEmit();
    EXPECT_EQ(batch.index, emitted_);
    for (int i = 0; i < batch.count; ++i)
      squares.push_back(batch.squares[static_cast<std::size_t>(i)]);
    ++emitted_;
  }

  bool nextReadWaits() const { return waitsEvery_ > 0 && filled_ % waitsEvery_ == 0; }

  void passOnToReader() {
    EXPECT_EQ(emitted_, filled_) << "passed on with batches read but not emitted";
    ++passedOn;
  }

  std::vector<std::int64_t> squares;
  int passedOn = 0;
  int throwAt = -1;
  std::function<void()> onEmit;  // what else the calling thread does then

 private:
  const int batchCount_;
  const int waitsEvery_;
  int filled_ = 0;
  int emitted_ = 0;
  std::int64_t next_ = 0;
};

TEST(BlockPipeline, EmitsEveryBatchInOrderOnEveryThreadCount) {
  for (const int threads : {0, 1, 3, 8}) {
    for (const int waitsEvery : {0, 1, 5}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, waits every " << waitsEvery);
      NumberStage stage(200, waitsEvery);
      std::vector<Squarer*> tools;
      BlockPipeline pipeline(stage, threads, [&] {
        auto made = std::make_unique<Squarer>();
        tools.push_back(made.get());
        return made;
      });
      pipeline.run();

      ASSERT_EQ(stage.squares.size(), 200u / 8 * 36);
      for (std::size_t n = 0; n < stage.squares.size(); ++n) {
        ASSERT_EQ(stage.squares[n], static_cast<std::int64_t>(n * n)) << "number " << n;
      }
      ASSERT_EQ(tools.size(), static_cast<std::size_t>(threads + 1));
      std::int64_t processed = 0;
      for (const Squarer* squarer : tools) processed += squarer->batches;
      EXPECT_EQ(processed, 200);
      // Once before each read that waits, the first one included.
      EXPECT_EQ(stage.passedOn, waitsEvery == 0 ? 0 : 200 / waitsEvery);
    }
  }
}

TEST(BlockPipeline, WhatAStepThrowsEndsTheRun) {
  for (const int threads : {0, 4}) {
    NumberStage stage(100, 0);
    stage.throwAt = 10;
    BlockPipeline pipeline(stage, threads, [] { return std::make_unique<Squarer>(); });
    EXPECT_THROW(pipeline.run(), std::runtime_error);
    // Batches 0 to 9 hold 1 to 8, 1 and 2 numbers.
    EXPECT_EQ(stage.squares.size(), 36u + 1 + 2);
  }
}

// A pool lent to one pipeline after another, as a coder's threads are to
// the blocks: the jobs that the calling thread runs on it while it emits
// run once each beside the batches, and a run that a step ends leaves the
// pool sound for the next.
TEST(BlockPipeline, ABorrowedPoolRunsJobsBesideTheBatches) {
  for (const int threads : {0, 1, 5}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    BatchWorkers pool(threads);
    for (const int throwAt : {-1, 30, -1}) {
      NumberStage stage(120, 0);
      stage.throwAt = throwAt;
      std::array<std::atomic<int>, 7> runs{};
      int jobRuns = 0;
      stage.onEmit = [&] {
        pool.runJobs(static_cast<int>(runs.size()),
                     [&](int i) { ++runs[static_cast<std::size_t>(i)]; });
        ++jobRuns;
      };
      BlockPipeline pipeline(stage, pool, [] { return std::make_unique<Squarer>(); });
      if (throwAt < 0) {
        pipeline.run();
        ASSERT_EQ(stage.squares.size(), 120u / 8 * 36);
        for (std::size_t n = 0; n < stage.squares.size(); ++n) {
          ASSERT_EQ(stage.squares[n], static_cast<std::int64_t>(n * n)) << "number " << n;
        }
      } else {
        EXPECT_THROW(pipeline.run(), std::runtime_error);
      }
      for (const std::atomic<int>& n : runs) EXPECT_EQ(n.load(), jobRuns);
    }
  }
}

}  // namespace
}  // namespace spq
