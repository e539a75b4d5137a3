#include "files/descriptor_write.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace spq {

WriteOutcome writeWhole(int fd, const void* data, std::size_t count) noexcept {
  const auto* bytes = static_cast<const char*>(data);
  WriteOutcome outcome;
  while (outcome.written < count) {
    const ssize_t result = ::write(fd, bytes + outcome.written, count - outcome.written);
    if (result > 0) {
      outcome.written += static_cast<std::size_t>(result);
    } else if (result == 0) {
      // Nothing written and no error told: the file takes no more.
      outcome.error = EIO;
      break;
    } else if (const int error = errno; error == EAGAIN || error == EWOULDBLOCK) {
      // Full: wait until the reader makes room, as a blocking write would.
      pollfd room{fd, POLLOUT, 0};
      ::poll(&room, 1, -1);
    } else if (error != EINTR) {
      outcome.error = error;
      break;
    }
  }
  return outcome;
}

}  // namespace spq
