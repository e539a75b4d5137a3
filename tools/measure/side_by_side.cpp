/*
 * Passes one byte stream to several sizes through two buffers that swap roles: the writer fills
 * one while the threads read the other. A count of pieces tells a thread that there is new work,
 * and a count of busy threads tells the writer when it may swap. One mutex guards both counts, the
 * end flags and the first failure.
 */
#include "side_by_side.h"

#include <algorithm>
#include <system_error>

namespace spq {

SideBySide::SideBySide(std::vector<StreamSize*> sizes) : sizes_(std::move(sizes)) {
  gathering_.reserve(kPieceBytes);
  threads_.reserve(sizes_.size());
  for (StreamSize* size : sizes_) {
    // Where no thread can be had (a low limit on processes or on memory),
    // the size is taken on the writer's own thread instead.
    try {
      threads_.emplace_back([this, size] { work(*size); });
      continue;
    } catch (const std::system_error&) {
    }
    const std::lock_guard lock(mutex_);
    onWriter_.push_back(size);
  }
}

SideBySide::~SideBySide() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
    stopping_ = true;
  }
  changed_.notify_all();
  threads_.clear();  // joins
}

void SideBySide::write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), kPieceBytes - gathering_.size());
    gathering_.insert(gathering_.end(), bytes.begin(), bytes.begin() + static_cast<long>(n));
    bytes = bytes.subspan(n);
    if (gathering_.size() == kPieceBytes) handOn();
  }
}

void SideBySide::finish() {
  if (!gathering_.empty()) handOn();
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return busy_ == 0; });
    ending_ = true;
  }
  changed_.notify_all();
  threads_.clear();  // each finishes its sequence, then ends
  rethrowFailure();
  // Reached only when no thread has failed, since the rethrow above comes first.
  for (StreamSize* size : onWriter_) size->finish();
}

void SideBySide::handOn() {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return busy_ == 0; });
    if (failure_) std::rethrow_exception(failure_);
    // The threads read handed_ without the lock, so the swap has to wait until busy_ is zero.
    handed_.swap(gathering_);
    busy_ = sizes_.size() - onWriter_.size();
    ++piecesHanded_;
  }
  gathering_.clear();
  changed_.notify_all();
  // Runs after the threads are woken, so the writer codes the piece alongside them; handed_ stays
  // put because only this method swaps it.
  for (StreamSize* size : onWriter_) size->write(handed_);
}

void SideBySide::work(StreamSize& size) {
  std::uint64_t done = 0;
  for (;;) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return piecesHanded_ > done || ending_; });
    // Looks for a piece before looking at ending_, so a piece already handed on is taken even when
    // the end has been announced.
    if (piecesHanded_ > done) {
      ++done;
      // After a failure the piece is skipped but still counted off in busy_; otherwise the writer
      // would wait forever.
      const bool failed = failure_ != nullptr;
      lock.unlock();
      std::exception_ptr caught;
      if (!failed) {
        try {
          size.write(handed_);
        } catch (...) {
          caught = std::current_exception();
        }
      }
      lock.lock();
      if (caught && !failure_) failure_ = caught;
      --busy_;
      lock.unlock();
      changed_.notify_all();
      continue;
    }
    if (stopping_ || failure_) return;
    lock.unlock();
    try {
      size.finish();
    } catch (...) {
      lock.lock();
      if (!failure_) failure_ = std::current_exception();
    }
    return;
  }
}

void SideBySide::rethrowFailure() {
  const std::lock_guard lock(mutex_);
  if (failure_) std::rethrow_exception(failure_);
}

}  // namespace spq
