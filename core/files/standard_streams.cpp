#include "files/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>

namespace spq {
namespace {

std::array<bool, 3> wasClosed{};

}  // namespace

void holdStandardStreams() noexcept {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    wasClosed[static_cast<std::size_t>(fd)] = true;
    // The lowest free descriptor: fd itself, as those below it are open.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened != -1 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

bool standardStreamWasClosed(int fd) noexcept {
  return fd >= 0 && fd <= 2 && wasClosed[static_cast<std::size_t>(fd)];
}

}  // namespace spq
