/*
 * Bytes gather in one array, and overflow, sync and destruction all empty it through drain().
 */
#include "write_buffer.h"

namespace spq {

WriteBuffer::WriteBuffer(std::streambuf& sink, std::size_t capacity)
    : sink_(sink), buffer_(std::make_unique_for_overwrite<char[]>(capacity)), capacity_(capacity) {
  setp(buffer_.get(), buffer_.get() + capacity_);
}

WriteBuffer::~WriteBuffer() { drain(); }

WriteBuffer::int_type WriteBuffer::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  // Called with eof there is no character to store; not_eof turns success into a value distinct
  // from the failure return.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

// After a short drain the sink is not synced.
int WriteBuffer::sync() { return drain() && sink_.pubsync() == 0 ? 0 : -1; }

bool WriteBuffer::drain() {
  const std::streamsize pending = pptr() - pbase();
  const std::streamsize passed = pending > 0 ? sink_.sputn(pbase(), pending) : 0;
  // Whatever the sink refused is dropped: the stream has failed by then.
  setp(buffer_.get(), buffer_.get() + capacity_);
  return passed == pending;
}

}  // namespace spq
