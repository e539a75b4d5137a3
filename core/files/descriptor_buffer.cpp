#include "descriptor_buffer.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace spq {

DescriptorBuffer::~DescriptorBuffer() { close(); }

bool DescriptorBuffer::close() noexcept {
  if (fd_ < 0) return true;
  // The descriptor is released even when close(2) fails; it is never retried.
  const bool closed = ::close(fd_) == 0;
  if (!closed) noteFailure(errno);
  fd_ = -1;
  return closed;
}

void DescriptorBuffer::noteFailure(int errorNumber) noexcept {
  if (error_ == 0) error_ = errorNumber;
}

std::streamsize DescriptorBuffer::xsputn(const char* s, std::streamsize n) {
  if (fd_ < 0) return 0;
  std::streamsize written = 0;
  while (written < n) {
    const ssize_t result = ::write(fd_, s + written, static_cast<std::size_t>(n - written));
    if (result > 0) {
      written += result;
    } else if (result == 0) {
      // Nothing written and no error told: the file takes no more.
      noteFailure(EIO);
      break;
    } else if (const int error = errno; error == EAGAIN || error == EWOULDBLOCK) {
      // A non-blocking pipe or socket (set so by whoever shares it) that is
      // full: wait until the reader makes room, as a blocking write would.
      pollfd room{fd_, POLLOUT, 0};
      ::poll(&room, 1, -1);
    } else if (error != EINTR) {
      noteFailure(error);
      break;
    }
  }
  return written;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

}  // namespace spq
