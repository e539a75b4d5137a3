#include "threads/batch_workers.h"

#include <signal.h>

namespace spq {
namespace {

// Every signal but those that report a fault of the thread itself (which
// cannot be blocked usefully), so that none of the signals the program
// catches, whichever they are, is ever handled on a worker.
sigset_t workerSignals() noexcept {
  sigset_t set;
  sigfillset(&set);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) {
    sigdelset(&set, fault);
  }
  return set;
}

}  // namespace

BatchWorkers::BatchWorkers(int threads, BatchProcessor& processor)
    : BatchWorkers(threads, &processor) {}

BatchWorkers::BatchWorkers(int threads) : BatchWorkers(threads, nullptr) {}

BatchWorkers::BatchWorkers(int threads, BatchProcessor* processor)
    : processor_(processor),
      ownTools_(threads),
      done_(static_cast<std::size_t>(slotsFor(threads)), 1),
      queue_(done_.size(), 0),
      starts_(static_cast<std::size_t>(threads)) {
  threads_.reserve(static_cast<std::size_t>(threads));
  // A new thread starts with the signal mask of the one that makes it.
  const sigset_t blocked = workerSignals();
  sigset_t previous;
  ::pthread_sigmask(SIG_SETMASK, &blocked, &previous);
  for (int i = 0; i < threads; ++i) {
    starts_[static_cast<std::size_t>(i)] = {this, i};
    pthread_t thread;
    if (::pthread_create(&thread, nullptr, run, &starts_[static_cast<std::size_t>(i)]) != 0) break;
    threads_.push_back(thread);
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

BatchWorkers::~BatchWorkers() { stop(); }

void BatchWorkers::stop() noexcept {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  submitted_.notify_all();
  for (const pthread_t thread : threads_) ::pthread_join(thread, nullptr);
  threads_.clear();
}

void BatchWorkers::submit(int slot) {
  if (threads_.empty()) {
    processor_->process(ownTools_, slot);
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    done_[static_cast<std::size_t>(slot)] = 0;
    queue_[static_cast<std::size_t>(submittedCount_ % slots())] = slot;
    ++submittedCount_;
  }
  submitted_.notify_one();
}

bool BatchWorkers::processed(int slot) {
  if (threads_.empty()) return true;
  const std::lock_guard lock(mutex_);
  return done_[static_cast<std::size_t>(slot)] != 0;
}

void BatchWorkers::waitFor(int slot) {
  if (threads_.empty()) return;
  std::unique_lock lock(mutex_);
  // Rather than sleep while a worker has the batch waited for, this thread
  // takes the batches that no worker has begun, in the order submitted: the
  // one waited for is the oldest not yet emitted, so when no worker has
  // taken it, it is the first.
  while (done_[static_cast<std::size_t>(slot)] == 0 && takenCount_ < submittedCount_) {
    const int next = queue_[static_cast<std::size_t>(takenCount_ % slots())];
    ++takenCount_;
    lock.unlock();
    processor_->process(ownTools_, next);
    lock.lock();
    done_[static_cast<std::size_t>(next)] = 1;
  }
  awaited_ = slot;
  finished_.wait(lock, [&] { return done_[static_cast<std::size_t>(slot)] != 0; });
  awaited_ = -1;
}

void BatchWorkers::lendTo(BatchProcessor* processor) {
  std::unique_lock lock(mutex_);
  if (processor == nullptr) {
    takenCount_ = submittedCount_;
    reclaiming_ = true;
    finished_.wait(lock, [&] { return busy_ == 0; });
    reclaiming_ = false;
  }
  processor_ = processor;
}

void BatchWorkers::runJobs(int count, const std::function<void(int)>& job) {
  if (threads_.empty()) {
    for (int i = 0; i < count; ++i) job(i);
    return;
  }
  std::unique_lock lock(mutex_);
  job_ = &job;
  jobCount_ = count;
  jobNext_ = 0;
  jobsDone_ = 0;
  submitted_.notify_all();
  while (jobNext_ < jobCount_) {
    const int i = jobNext_++;
    lock.unlock();
    job(i);
    lock.lock();
    ++jobsDone_;
  }
  finished_.wait(lock, [&] { return jobsDone_ == jobCount_; });
  job_ = nullptr;
  jobCount_ = 0;
  jobNext_ = 0;
}

void* BatchWorkers::run(void* start) noexcept {
  const Start& s = *static_cast<const Start*>(start);
  s.workers->work(s.index);
  return nullptr;
}

void BatchWorkers::work(int index) noexcept {
  std::unique_lock lock(mutex_);
  while (true) {
    submitted_.wait(
        lock, [&] { return stopping_ || jobNext_ < jobCount_ || takenCount_ < submittedCount_; });
    if (stopping_) return;
    // The caller waits for the jobs: they go first.
    if (jobNext_ < jobCount_) {
      const int i = jobNext_++;
      const std::function<void(int)>& job = *job_;
      lock.unlock();
      job(i);
      lock.lock();
      if (++jobsDone_ == jobCount_) finished_.notify_all();
      continue;
    }
    const int slot = queue_[static_cast<std::size_t>(takenCount_ % slots())];
    ++takenCount_;
    ++busy_;
    lock.unlock();
    processor_->process(index, slot);
    lock.lock();
    done_[static_cast<std::size_t>(slot)] = 1;
    --busy_;
    if (slot == awaited_ || (reclaiming_ && busy_ == 0)) finished_.notify_all();
  }
}

}  // namespace spq
