// The buffer of a console stream (std::cout or std::cerr): what the stream
// is given is gathered in a fixed array and written with writeWhole, so that
// a standard output or error left non-blocking and full by a program that
// shares it is waited for, as the data streams are, rather than its
// messages, warnings and marks dropped. A write that fails (a closed pipe)
// drops what was held and reports nothing: the console never ends a run.
#pragma once

#include <array>
#include <cstdio>
#include <ostream>
#include <streambuf>

namespace spq::console {

class ConsoleBuffer : public std::streambuf {
 public:
  // Becomes stream's buffer, writing to fd, until destroyed.
  ConsoleBuffer(std::ostream& stream, int fd) noexcept;
  // Writes out what is held and gives stream its former buffer back, so
  // that the flush at the program's end finds a buffer that still exists.
  ~ConsoleBuffer() override;

  ConsoleBuffer(const ConsoleBuffer&) = delete;
  ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  // Writes out what the array holds and empties it.
  void writeHeld() noexcept;

  std::ostream& stream_;
  std::streambuf* former_;
  int fd_;
  std::array<char, BUFSIZ> held_{};
};

}  // namespace spq::console
