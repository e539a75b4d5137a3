// The one writer of an output's descriptor: collects the bytes in a buffer
// and hands each full buffer to write(2), so that a file costs one system
// call per buffer's worth however small the pieces written; replaces bytes
// already written with pwrite(2); and keeps the errno of the first call
// that failed, its own or one its owner made on the descriptor, in one
// place.
//
// Interrupted and partial writes are resumed. A descriptor that whoever
// shares it has made non-blocking (a pipe, a socket) and that is full is
// waited for with poll(2), as a blocking write would wait. Once a call has
// failed, nothing more reaches the descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace spq {

class DescriptorWriter {
 public:
  // Takes ownership of fd, an open descriptor; allocates capacity bytes, at
  // least 1 (std::bad_alloc when that fails).
  DescriptorWriter(int fd, std::size_t capacity);
  // Closes the descriptor if it is still open, dropping what is collected
  // and ignoring any failure.
  ~DescriptorWriter();

  DescriptorWriter(const DescriptorWriter&) = delete;
  DescriptorWriter& operator=(const DescriptorWriter&) = delete;

  int fd() const noexcept { return fd_; }

  // Appends bytes, handing the buffer to the descriptor whenever it is full
  // and more are to come.
  void write(std::span<const std::uint8_t> bytes) noexcept;

  // The free rest of the buffer, after handing a full one to the
  // descriptor: the next bytes may be put there in place and then appended
  // with filled(n), n at most the room's size. Nothing else may be written
  // in between.
  std::span<std::uint8_t> room() noexcept;
  void filled(std::size_t n) noexcept { used_ += n; }

  // Hands what is collected to the descriptor.
  void flush() noexcept;

  // Replaces bytes already written from the absolute offset on, once what
  // is collected has been handed over (a regular file only).
  void writeAt(std::int64_t offset, std::span<const std::uint8_t> bytes) noexcept;

  // Cuts the file to size bytes once what is collected has been handed
  // over, the next bytes appended after them (a regular file only).
  void truncate(std::int64_t size) noexcept;

  // Closes the descriptor, dropping what is collected; the descriptor is
  // released even when close(2) fails, which is noted as a failure (the data
  // may not have reached the file).
  void close() noexcept;

  // Notes the failure of a call the owner made on the descriptor (fsync(2),
  // fchmod(2), ...): errorNumber is kept unless an earlier failure was.
  void fail(int errorNumber) noexcept;

  bool failed() const noexcept { return error_ != 0; }
  // The errno value of the first failure (ENOSPC, EFBIG, EIO, ...); 0 while
  // none has happened.
  int error() const noexcept { return error_; }

 private:
  // Writes the collected bytes out and empties the buffer; on a failure the
  // rest is dropped.
  void writeOut() noexcept;

  int fd_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  int error_ = 0;
};

}  // namespace spq
