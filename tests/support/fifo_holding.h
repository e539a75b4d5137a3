// A FIFO that holds bytes for the program under test: a pipe with a name.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "file_bytes.h"

namespace spq::test {

// Makes a FIFO at path whose writer, a thread of the test, gives bytes to
// the first reader that opens it and then closes it, so that the reader meets
// the end of the stream after them. Destroying it waits for the writer: when
// no program opened the FIFO, or one stopped reading early, what is left is
// read and dropped, so a refused run never hangs the test.
class FifoHolding {
 public:
  FifoHolding(const std::string& path, Bytes bytes);
  ~FifoHolding();

  FifoHolding(const FifoHolding&) = delete;
  FifoHolding& operator=(const FifoHolding&) = delete;

 private:
  std::string path_;
  Bytes bytes_;
  std::atomic<bool> opened_{false};
  std::thread writer_;
};

}  // namespace spq::test
