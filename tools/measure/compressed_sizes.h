// What general-purpose compressors and FLAC make of a file: the sizes that
// show what packing buys once the packed file is compressed. Everything is
// done in memory with the libraries; no file is written.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace spq {

class WavAudio;

// Sizes in bytes of one byte sequence compressed as a whole, in the
// settings the command-line tools use: zstd level 19 (a frame with the
// content size), xz preset 9 (an .xz stream with a CRC64 check) and gzip
// level 9 (a gzip member without a name or time stamp).
struct CompressedSizes {
  std::int64_t zstd = 0;
  std::int64_t xz = 0;
  std::int64_t gzip = 0;

  CompressedSizes& operator+=(const CompressedSizes& other) noexcept;
};

// Raised when a compression library fails for a reason other than memory.
class CompressionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws std::bad_alloc when memory runs out, CompressionError when a
// library fails otherwise.
std::int64_t zstdSize(std::span<const std::uint8_t> bytes);
std::int64_t xzSize(std::span<const std::uint8_t> bytes);
std::int64_t gzipSize(std::span<const std::uint8_t> bytes);
CompressedSizes compressedSizes(std::span<const std::uint8_t> bytes);

// The size in bytes of a packed file's coded form (.SPQZ, as spqz writes it).
std::int64_t codedSize(std::span<const std::uint8_t> packed);

// FLAC can store at most this many channels.
inline constexpr int kFlacMaxChannels = 8;

// The size in bytes of audio's samples as a FLAC stream, encoded by libFLAC
// at its default level 5 (the STREAMINFO block and the frames; no other
// metadata). A last frame that lacks values of some channels is completed
// with zeros. Nothing when FLAC cannot hold the audio: no channel or more
// than kFlacMaxChannels, or a sample rate that FLAC refuses. Reads audio
// from its first value on. Throws std::bad_alloc when memory runs out.
std::optional<std::int64_t> flacSize(WavAudio& audio);

// The whole content of the file name. Throws FileError (Open or Read) carrying name
// when it cannot be opened, std::bad_alloc when memory runs out.
std::vector<std::uint8_t> readWholeFile(const std::string& name);

// The packed file that bytes stand for: for a coded (.SPQZ) file the packed
// bytes it restores, for any other the bytes themselves. Throws
// coded::CodedError when a coded file is damaged.
std::vector<std::uint8_t> packedFileBytes(std::vector<std::uint8_t> bytes);

}  // namespace spq
