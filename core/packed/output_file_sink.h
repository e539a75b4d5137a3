// The coder's output into an output file (or standard output): each write
// goes to the file and is checked there, and the coder puts its bytes
// straight into the file's buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "files/output_file.h"
#include "spqz/coded_stream.h"

namespace spq {

class OutputFileSink : public spqz::ByteSink {
 public:
  explicit OutputFileSink(OutputFile& file) : file_(file) {}
  void write(std::span<const std::uint8_t> bytes) override { file_.write(bytes); }
  std::span<std::uint8_t> room() override { return file_.room(); }
  void filled(std::size_t n) override { file_.filled(n); }

 private:
  OutputFile& file_;
};

}  // namespace spq
