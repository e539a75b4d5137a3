#include "output_file.h"

#include <filesystem>
#include <system_error>

#include "file_open_error.h"
#include "file_write_error.h"

namespace spq {

OutputFile::OutputFile(const std::string& name)
    : name_(name), buffer_(file_, kStreamBufferSize), stream_(&buffer_) {
  file_.pubsetbuf(fileByte_.data(), fileByte_.size());
  if (file_.open(name, std::ios::out | std::ios::binary | std::ios::trunc) == nullptr) {
    throw FileOpenError(name);
  }
}

void OutputFile::check() const {
  if (!stream_) throw FileWriteError(name_);
}

void OutputFile::close() {
  stream_.flush();
  check();
  if (file_.close() == nullptr) stream_.setstate(std::ios::badbit);
  check();
}

bool isSameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace spq
