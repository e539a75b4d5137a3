/*
 * Stops a fuzz run when a checked property fails, quoting what the tested program last wrote to
 * standard error. runCapturingErrors empties one scratch file and points standard error at it
 * while the program runs; require reads it back through capturedText before aborting. They share
 * the descriptor capturedErrors, so before a first captured run there is nothing to quote. The
 * other functions discard standard output and move bytes between files and memory.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace spq::fuzz {

namespace {

// The scratch file that holds a run's standard error; -1 until the first.
int capturedErrors = -1;

std::string capturedText() {
  std::string text;
  if (capturedErrors < 0) return text;
  std::array<char, 4096> buffer{};
  off_t at = 0;
  // pread takes its own position and leaves the file offset, shared with the redirected standard
  // error, where it was.
  for (ssize_t n; (n = ::pread(capturedErrors, buffer.data(), buffer.size(), at)) > 0; at += n) {
    text.append(buffer.data(), static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace

void require(bool condition, std::string_view property) {
  if (condition) return;
  std::string report = "fuzz check failed: " + std::string(property) + "\n";
  if (const std::string said = capturedText(); !said.empty()) {
    report += "the program's standard error:\n" + said;
  }
  std::fputs(report.c_str(), stderr);
  if (const char* path = std::getenv("SPQ_FUZZ_REPORT")) {
    if (std::FILE* file = std::fopen(path, "w")) {
      std::fputs(report.c_str(), file);
      std::fclose(file);
    }
  }
  std::abort();
}

int runCapturingErrors(const std::function<int()>& run) {
  if (capturedErrors < 0) {
    std::FILE* scratch = std::tmpfile();
    require(scratch != nullptr, "a scratch file for the program's standard error can be made");
    capturedErrors = ::dup(fileno(scratch));
    std::fclose(scratch);
  }
  // Truncation does not move the offset; without the lseek the next run's text would start after a
  // gap of zero bytes.
  require(::ftruncate(capturedErrors, 0) == 0 && ::lseek(capturedErrors, 0, SEEK_SET) == 0,
          "the scratch file can be emptied");
  // Text still buffered must reach the old descriptor before the switch, or it would count as the
  // run's output.
  std::fflush(stderr);
  const int kept = ::dup(STDERR_FILENO);
  ::dup2(capturedErrors, STDERR_FILENO);
  const int status = run();
  std::fflush(stderr);
  ::dup2(kept, STDERR_FILENO);
  ::close(kept);
  return status;
}

void silenceStandardOutput() {
  std::fflush(stdout);
  const int devNull = open("/dev/null", O_WRONLY);
  if (devNull < 0) return;
  dup2(devNull, STDOUT_FILENO);
  close(devNull);
}

Bytes readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeWholeFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  require(static_cast<bool>(out.flush()), "the fuzz input can be written to the private directory");
}

Bytes zeroFilledSlice(const Bytes& bytes, std::size_t offset, std::size_t count) {
  Bytes slice(count, 0);
  for (std::size_t i = 0; i < count && offset + i < bytes.size(); ++i) slice[i] = bytes[offset + i];
  return slice;
}

}  // namespace spq::fuzz
