// Where the coded and packed bytes come from and go to: the caller's files,
// pipes or memory. The coder itself never opens anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace spq::spqz {

// Takes bytes in order. write may throw; the coder passes that on.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::span<const std::uint8_t> bytes) = 0;

  // A sink that collects bytes in a buffer of its own (an output file) may
  // lend the coder the free rest of it: the coder puts its next bytes there
  // in place and hands the first n over with filled(n), so that they are
  // collected once. Empty by default: the coder then collects its bytes in a
  // buffer of its own for write. May throw, as write may.
  virtual std::span<std::uint8_t> room() { return {}; }
  virtual void filled(std::size_t /*n*/) {}
};

// Gives bytes in order, as a pipe does: read delivers into into what there
// is for now and returns how many, at least one (waiting for it when need
// be) and fewer than into.size() whenever fewer have come, so that bytes
// are handed on as they arrive; 0 only at the end (and for an empty into).
// read may throw; the coder passes that on.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t read(std::span<std::uint8_t> into) = 0;
  // True when the next read would wait for a stream to deliver more; a
  // decoder that reads ahead stops there, so that what came in goes out.
  virtual bool wouldWait() const { return false; }
};

// Runs count jobs of a batch, job(0) to job(count - 1), on several threads
// perhaps, and returns once all are done: how a version-2 decoder decodes
// several segments at once. Each job catches what it throws.
class ParallelRunner {
 public:
  virtual ~ParallelRunner() = default;
  // How many jobs a batch may hold.
  virtual int width() const noexcept = 0;
  virtual void run(int count, const std::function<void(int)>& job) = 0;
};

// Reads from source until into is full or the source ends; returns how
// many bytes it delivered.
inline std::size_t readFull(ByteSource& source, std::span<std::uint8_t> into) {
  std::size_t delivered = 0;
  while (delivered < into.size()) {
    const std::size_t n = source.read(into.subspan(delivered));
    if (n == 0) break;
    delivered += n;
  }
  return delivered;
}

}  // namespace spq::spqz
