// An output stream buffer that collects everything written to it and
// passes it on to another stream buffer (the file) in pieces of its whole
// capacity.
//
// The file streams of libstdc++ hand every write of 1 KiB or more straight
// to the system, one system call each, however large their buffer; the
// programs write each block in pieces of that size. Collected here, a file
// costs one system call per capacity's worth of bytes.
#pragma once

#include <cstddef>
#include <memory>
#include <streambuf>

namespace spq {

class WriteBuffer : public std::streambuf {
 public:
  // Borrows sink, which must outlive this buffer; allocates capacity bytes,
  // at least 1 (std::bad_alloc when that fails).
  WriteBuffer(std::streambuf& sink, std::size_t capacity);
  // Passes on what is still collected; a failure here goes unreported.
  ~WriteBuffer() override;

  WriteBuffer(const WriteBuffer&) = delete;
  WriteBuffer& operator=(const WriteBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override;
  // Passes on what is collected and then syncs the sink.
  int sync() override;

 private:
  // Passes on what is collected; false when the sink took less.
  bool drain();

  std::streambuf& sink_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
};

}  // namespace spq
