#include "fifo_holding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace spq::test {

FifoHolding::FifoHolding(const std::string& path, Bytes bytes)
    : path_(path), bytes_(std::move(bytes)) {
  if (mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed: " + path_);
  // A reader that stops early must end the writer's writes, not the test.
  std::signal(SIGPIPE, SIG_IGN);
  writer_ = std::thread([this] {
    const int fd = open(path_.c_str(), O_WRONLY | O_CLOEXEC);  // waits for a reader
    opened_ = true;
    if (fd < 0) return;
    std::size_t done = 0;
    while (done < bytes_.size()) {
      const ssize_t n = write(fd, bytes_.data() + done, bytes_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // the reader has gone
      done += static_cast<std::size_t>(n);
    }
    close(fd);
  });
}

FifoHolding::~FifoHolding() {
  if (!opened_) {
    // Meets the writer still waiting for a reader, and takes what it gives.
    const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    char chunk[4096];
    while (fd >= 0 && read(fd, chunk, sizeof chunk) > 0) {
    }
    if (fd >= 0) close(fd);
  }
  writer_.join();
}

}  // namespace spq::test
