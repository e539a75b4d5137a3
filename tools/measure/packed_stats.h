// Figures of a packed file, from one read of it: how many blocks it holds,
// how its stored values fall into zeros and runs of zeros, and its sizes,
// plain, coded and compressed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codec/packed_header.h"
#include "compressed_sizes.h"
#include "files/file_reader.h"
#include "spqz/coded_stream.h"
#include "zero_runs.h"

namespace spq {

namespace coded {
class ByteSource;
}

struct PackedStats {
  std::int64_t blocks = 0;           // those spqunpack restores (packed_extent.h)
  std::int64_t declaredSamples = 0;  // those its WAV header declares
  ZeroRuns zeros;                    // over all stored values of those blocks, in file order
  bool truncated = false;            // the file holds less than its header declares
  std::int64_t bytes = 0;            // the packed file's length (restored, for a coded file)
  std::int64_t coded = 0;            // its coded form's (.SPQZ, as spqz writes it)
  std::optional<CompressedSizes> compressed;  // with zstd, xz and gzip, when measured
};

// How far the read has come: bytes of the file read, of total (-1 for a
// stream, whose length is not known).
using ReadProgress = std::function<void(std::int64_t read, std::int64_t total)>;

// One read of a packed file, front to back, whatever it is (a file, a pipe,
// a FIFO, "-" for standard input): every figure comes from the bytes that
// read delivers. A coded (.SPQZ) one is read as the packed file it stands
// for, decoded on the way and checked whole.
class PackedMeasure {
 public:
  // Opens name and reads up to the end of the packed header. Throws
  // FileError (Open, Read) when name cannot be opened or read, DamagedInput
  // for a damaged coded file, std::bad_alloc when memory runs out.
  explicit PackedMeasure(const std::string& name);
  ~PackedMeasure();
  PackedMeasure(const PackedMeasure&) = delete;
  PackedMeasure& operator=(const PackedMeasure&) = delete;

  // Whether the packed file starts with its magic; only then is it measured.
  bool hasMagic() const noexcept { return header_.hasMagic; }

  // Reads the rest and gives the figures. The blocks counted are those the
  // copied WAV header's data size declares, as far as the file holds them:
  // the extent by which spqunpack restores it. The values missing from a
  // last block cut short count as zeros, as spqunpack decodes them. With
  // compressors, the packed bytes are also compressed with zstd, xz and
  // gzip, side by side. Call once. Throws as the constructor does, and
  // CompressionError when a compressor fails.
  PackedStats measure(bool compressors, const ReadProgress& progress = {});

 private:
  class FileSource;

  // The next packed bytes into into; how many (0 at the end).
  std::size_t readPacked(std::span<std::uint8_t> into);

  std::string name_;  // as shown in messages
  FileReader file_;
  std::unique_ptr<FileSource> fileSource_;
  std::unique_ptr<spqz::ByteSource> decoder_;  // for a coded file
  ParsedPackedHeader header_;
  std::vector<std::uint8_t> piece_;
  std::size_t pieceHeld_ = 0;  // the bytes of piece_ read to find the header
};

// The figures of the packed file name, or nothing when it does not start
// with its magic; throws as PackedMeasure does.
std::optional<PackedStats> measurePacked(const std::string& name, bool compressors = false);

}  // namespace spq
