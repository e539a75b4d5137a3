/*
 * Bytes gather in held_ until overflow or sync passes them on through writeHeld.
 */
#include "program/console_buffer.h"

#include "files/descriptor_write.h"

namespace spq::console {

ConsoleBuffer::ConsoleBuffer(std::ostream& stream, int fd) noexcept
    : stream_(stream), former_(stream.rdbuf()), fd_(fd) {
  setp(held_.data(), held_.data() + held_.size());
  stream_.rdbuf(this);
}

ConsoleBuffer::~ConsoleBuffer() {
  writeHeld();
  stream_.rdbuf(former_);
}

ConsoleBuffer::int_type ConsoleBuffer::overflow(int_type c) {
  writeHeld();
  // Called with eof there is nothing to store, and not_eof gives a result that does not read as
  // failure.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int ConsoleBuffer::sync() {
  writeHeld();
  return 0;
}

void ConsoleBuffer::writeHeld() noexcept {
  writeWhole(fd_, pbase(), static_cast<std::size_t>(pptr() - pbase()));
  // Puts pptr back at the start, so no byte is written twice.
  setp(held_.data(), held_.data() + held_.size());
}

}  // namespace spq::console
