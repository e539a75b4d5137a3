/*
 * Passes each stream write straight to the descriptor: overflow sends single characters through
 * xsputn, and xsputn goes through writeWhole. Write and close failures share one first-error slot,
 * which outlives the descriptor.
 */
#include "descriptor_buffer.h"

#include <unistd.h>

#include <cerrno>

#include "descriptor_write.h"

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
  const WriteOutcome outcome = writeWhole(fd_, s, static_cast<std::size_t>(n));
  if (outcome.error != 0) noteFailure(outcome.error);
  return static_cast<std::streamsize>(outcome.written);
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  // With eof there is no character to write; not_eof turns it into a different value, so the
  // caller sees success.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

}  // namespace spq
