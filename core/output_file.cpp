#include "output_file.h"

#include <filesystem>
#include <system_error>

#include "file_open_error.h"
#include "file_write_error.h"

namespace spq {

OutputFile::OutputFile(const std::string& name)
    : name_(name), streamBuffer_(std::make_unique_for_overwrite<char[]>(kStreamBufferSize)) {
  stream_.rdbuf()->pubsetbuf(streamBuffer_.get(), kStreamBufferSize);
  stream_.open(name, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!stream_) throw FileOpenError(name);
}

void OutputFile::check() const {
  if (!stream_) throw FileWriteError(name_);
}

void OutputFile::close() {
  stream_.flush();
  check();
  stream_.close();
  check();
}

bool isSameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace spq
