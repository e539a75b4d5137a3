// The coder's output into an output file (or standard output): each write
// goes to the file and is checked there.
#pragma once

#include <cstdint>
#include <span>

#include "coded_stream.h"
#include "output_file.h"

namespace spq {

class OutputFileSink : public coded::ByteSink {
 public:
  explicit OutputFileSink(OutputFile& file) : file_(file) {}
  void write(std::span<const std::uint8_t> bytes) override { file_.write(bytes); }

 private:
  OutputFile& file_;
};

}  // namespace spq
