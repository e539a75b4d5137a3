/*
 * A broken property prints its name to standard error and aborts the process, and a failed write
 * to a file takes that same route; a file that cannot be read simply comes back as empty bytes.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace spq::fuzz {

void require(bool condition, std::string_view property) {
  if (condition) return;
  // A string_view need not end in a null, so its length goes along as the precision.
  std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(property.size()),
               property.data());
  std::abort();
}

void silenceStandardOutput() {
  // Text already buffered must go to the old output before the descriptor changes.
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
  // The flush brings out errors of writes that were still buffered.
  require(static_cast<bool>(out.flush()), "the fuzz input can be written to the private directory");
}

Bytes zeroFilledSlice(const Bytes& bytes, std::size_t offset, std::size_t count) {
  Bytes slice(count, 0);
  for (std::size_t i = 0; i < count && offset + i < bytes.size(); ++i) slice[i] = bytes[offset + i];
  return slice;
}

}  // namespace spq::fuzz
