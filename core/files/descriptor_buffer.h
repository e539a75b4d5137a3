// An output stream buffer without a buffer of its own that hands every write
// to write(2) on a descriptor it owns, resuming interrupted and partial
// writes. WriteBuffer in front of it gathers the bytes into large pieces.
#pragma once

#include <streambuf>

namespace spq {

class DescriptorBuffer : public std::streambuf {
 public:
  // Takes ownership of fd (an open descriptor, or -1 for none).
  explicit DescriptorBuffer(int fd) noexcept : fd_(fd) {}
  // Closes the descriptor if it is still open, ignoring any failure.
  ~DescriptorBuffer() override;

  DescriptorBuffer(const DescriptorBuffer&) = delete;
  DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

  int fd() const noexcept { return fd_; }

  // Closes the descriptor; false when close(2) reports a failure (the data
  // may not have reached the file). Later writes deliver nothing.
  bool close() noexcept;

  // The errno value of the first write or close that failed (ENOSPC, EFBIG,
  // EIO, ...), kept from the moment it failed; 0 while none has.
  int error() const noexcept { return error_; }

 protected:
  // Returns how many bytes were written: fewer than n only on a failure.
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int_type overflow(int_type c) override;

 private:
  // Keeps errorNumber unless an earlier failure was noted.
  void noteFailure(int errorNumber) noexcept;

  int fd_;
  int error_ = 0;
};

}  // namespace spq
