// Feeds the same bytes to several sizes at once, each on a thread of its
// own, so that a run takes as long as the slowest encoder rather than the
// sum of them. The bytes are gathered into pieces; the encoders work on one
// piece while the next is gathered, and the writer waits for them before
// handing on another, so memory holds two pieces however long the stream.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "compressed_sizes.h"

namespace spq {

class SideBySide {
 public:
  // Starts a thread for each of sizes, which must outlive this object.
  explicit SideBySide(std::vector<StreamSize*> sizes);
  // Stops the threads; what they have not finished is dropped.
  ~SideBySide();
  SideBySide(const SideBySide&) = delete;
  SideBySide& operator=(const SideBySide&) = delete;

  // Takes the next bytes. Rethrows what an encoder threw on an earlier piece.
  void write(std::span<const std::uint8_t> bytes);
  // Hands on the last piece and has every encoder finish its sequence; then
  // each size is whole. Call once. Rethrows the first failure of an encoder.
  void finish();

 private:
  // Waits for the encoders to be done with the piece they have, then gives
  // them gathering_.
  void handOn();
  void work(StreamSize& size);
  void rethrowFailure();

  static constexpr std::size_t kPieceBytes = 1 << 20;

  std::vector<StreamSize*> sizes_;
  std::vector<StreamSize*> onWriter_;  // those no thread could be started for
  std::vector<std::uint8_t> gathering_;
  std::vector<std::uint8_t> handed_;  // the piece the encoders work on
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t piecesHanded_ = 0;
  std::size_t busy_ = 0;  // encoders still on handed_
  bool ending_ = false;   // no piece comes after handed_: finish, or stop
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::vector<std::jthread> threads_;  // last: they stop before the rest goes
};

}  // namespace spq
