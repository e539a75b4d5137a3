// One write(2) of a whole piece to a descriptor, as a blocking write would
// make it: interrupted and partial writes are resumed, and a descriptor
// that is non-blocking (set so by whoever shares it: a pipe, a socket, a
// terminal) and full is waited for until its reader makes room, rather
// than its bytes dropped. The data streams and the console both write so.
#pragma once

#include <cstddef>

namespace spq {

struct WriteOutcome {
  std::size_t written = 0;  // bytes written: fewer than asked only on a failure
  int error = 0;            // the errno value of the failure; 0 when none
};

// Writes count bytes at data to fd. Uses only write(2) and poll(2), so a
// signal handler may call it.
WriteOutcome writeWhole(int fd, const void* data, std::size_t count) noexcept;

}  // namespace spq
