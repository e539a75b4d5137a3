// io_floor INPUT OUTPUT HEADER_BYTES READ_BYTES WRITE_BYTES
//
// The file work of one of the programs with nothing else: copies the first
// HEADER_BYTES bytes of INPUT to OUTPUT, then for every READ_BYTES bytes of
// the rest (the last piece zero-filled) writes WRITE_BYTES bytes made from
// them. With 44 1024 2048 it reads and writes as much as spqpack, with
// 136 2048 1024 as much as spqunpack. Through stdio with 64 KiB buffers; the
// output is synced to disk before it is closed, as the programs do before
// they rename theirs. The benchmark takes its time as the floor that the
// programs' I/O can reach.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr const char* kUsage = "io_floor INPUT OUTPUT HEADER_BYTES READ_BYTES WRITE_BYTES";
constexpr std::size_t kStdioBuffer = 64 * 1024;

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "%s\n", kUsage);
    return 1;
  }
  const long header = std::atol(argv[3]);
  const long readBytes = std::atol(argv[4]);
  const long writeBytes = std::atol(argv[5]);
  if (header < 0 || readBytes < 1 || writeBytes < 1) {
    std::fprintf(stderr, "%s\n", kUsage);
    return 1;
  }
  const File in(std::fopen(argv[1], "rb"));
  const File out(std::fopen(argv[2], "wb"));
  if (!in || !out) {
    std::fprintf(stderr, "io_floor: cannot open %s or %s\n", argv[1], argv[2]);
    return 1;
  }
  std::setvbuf(in.get(), nullptr, _IOFBF, kStdioBuffer);
  std::setvbuf(out.get(), nullptr, _IOFBF, kStdioBuffer);

  std::vector<char> head(static_cast<std::size_t>(header));
  const std::size_t headRead = std::fread(head.data(), 1, head.size(), in.get());
  std::fwrite(head.data(), 1, headRead, out.get());

  std::vector<char> block(static_cast<std::size_t>(readBytes));
  std::vector<char> written(static_cast<std::size_t>(writeBytes));
  for (;;) {
    const std::size_t got = std::fread(block.data(), 1, block.size(), in.get());
    if (got == 0) break;
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(got), block.end(), '\0');
    for (std::size_t at = 0; at < written.size(); at += block.size()) {
      std::copy_n(block.begin(), std::min(block.size(), written.size() - at),
                  written.begin() + static_cast<std::ptrdiff_t>(at));
    }
    std::fwrite(written.data(), 1, written.size(), out.get());
  }
  return std::fflush(out.get()) == 0 && ::fsync(fileno(out.get())) == 0 ? 0 : 1;
}
