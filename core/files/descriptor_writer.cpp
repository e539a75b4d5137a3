/*
 * Gathers appended bytes in one fixed buffer and passes them on in order. write and room empty it
 * only when it is full, while writeAt and truncate flush first, so that earlier bytes are in place
 * before they act. The first failure stays in error_, and from then on collected bytes are
 * dropped.
 */
#include "files/descriptor_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/descriptor_write.h"

namespace spq {

DescriptorWriter::DescriptorWriter(int fd, std::size_t capacity)
    : fd_(fd),
      buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(std::max<std::size_t>(capacity, 1))),
      capacity_(std::max<std::size_t>(capacity, 1)) {}

DescriptorWriter::~DescriptorWriter() { close(); }

void DescriptorWriter::write(std::span<const std::uint8_t> bytes) noexcept {
  while (!bytes.empty()) {
    // A buffer filled exactly stays pending until more is asked of it, so n is at least 1 here.
    // With capacity 4, six bytes go in as 4, a write-out, then 2.
    if (used_ == capacity_) writeOut();
    const std::size_t n = std::min(bytes.size(), capacity_ - used_);
    std::copy_n(bytes.begin(), n, buffer_.get() + used_);
    used_ += n;
    bytes = bytes.subspan(n);
  }
}

std::span<std::uint8_t> DescriptorWriter::room() noexcept {
  if (used_ == capacity_) writeOut();
  return {buffer_.get() + used_, capacity_ - used_};
}

void DescriptorWriter::flush() noexcept {
  if (used_ > 0) writeOut();
}

void DescriptorWriter::writeOut() noexcept {
  const std::size_t pending = used_;
  // Reset before the early return, so that write still finds space after a failure instead of
  // looping on a full buffer.
  used_ = 0;
  if (failed() || fd_ < 0) return;
  if (const WriteOutcome outcome = writeWhole(fd_, buffer_.get(), pending); outcome.error != 0) {
    fail(outcome.error);
  }
}

void DescriptorWriter::writeAt(std::int64_t offset, std::span<const std::uint8_t> bytes) noexcept {
  flush();
  std::size_t done = 0;
  while (!failed() && done < bytes.size()) {
    const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (const int error = n < 0 ? errno : EIO; error != EINTR) {
      fail(error);
    }
  }
}

void DescriptorWriter::truncate(std::int64_t size) noexcept {
  flush();
  if (failed()) return;
  // ftruncate leaves the file offset alone; without the lseek the next write would land at the old
  // position.
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0 ||
      ::lseek(fd_, static_cast<off_t>(size), SEEK_SET) < 0) {
    fail(errno);
  }
}

void DescriptorWriter::close() noexcept {
  used_ = 0;
  if (fd_ < 0) return;
  if (::close(fd_) != 0) fail(errno);
  fd_ = -1;
}

void DescriptorWriter::fail(int errorNumber) noexcept {
  if (error_ == 0) error_ = errorNumber;
}

}  // namespace spq
