// What general-purpose compressors, the coded form and FLAC make of a file:
// the sizes that show what packing buys once the packed file is compressed.
// Every size is counted while the bytes stream through the libraries'
// streaming encoders, a piece at a time: nothing is held whole and no file
// is written, so the meter's memory stays the same however long the file
// (each encoder's own, such as xz -9's, aside).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace spq {

class WavAudio;

// Sizes in bytes of one byte sequence compressed as a whole, in the
// settings the command-line tools use: zstd level 19 (up to 8 MiB, one
// frame compressed at once with the content size, as ZSTD_compress gives
// it; a longer sequence is compressed as a stream, in a frame without the
// content size, a few bytes in a million apart from the one-shot figure),
// xz preset 9 (an .xz stream with a CRC64 check) and
// gzip level 9 (a gzip member without a name or time stamp).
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

// The size of what an encoder makes of the bytes written to it, counted as
// they pass and dropped. write and finish throw std::bad_alloc when memory
// runs out, CompressionError when a library fails otherwise.
class StreamSize {
 public:
  virtual ~StreamSize() = default;
  // Takes the next bytes, in any pieces.
  virtual void write(std::span<const std::uint8_t> bytes) = 0;
  // Ends the sequence; call once, after the last write. Then size() is the
  // whole encoded size.
  virtual void finish() = 0;
  std::int64_t size() const noexcept { return size_; }

 protected:
  std::int64_t size_ = 0;
};

// The encoders, each at the setting CompressedSizes names. Throw
// std::bad_alloc or CompressionError when the encoder cannot start.
std::unique_ptr<StreamSize> zstdStream();
std::unique_ptr<StreamSize> xzStream();
std::unique_ptr<StreamSize> gzipStream();
// The packed file's coded form (.SPQZ, as spqz writes it).
std::unique_ptr<StreamSize> codedStream();

// zstd, xz and gzip over the same bytes.
struct CompressorStreams {
  CompressorStreams();
  CompressedSizes sizes() const noexcept;

  std::unique_ptr<StreamSize> zstd;
  std::unique_ptr<StreamSize> xz;
  std::unique_ptr<StreamSize> gzip;
};

// FLAC can store at most this many channels.
inline constexpr int kFlacMaxChannels = 8;

// The size in bytes of audio's samples as a FLAC stream, encoded by libFLAC
// at its default level 5 (the STREAMINFO block and the frames; no other
// metadata). A last frame that lacks values of some channels is completed
// with zeros. Nothing when FLAC cannot hold the audio: no channel or more
// than kFlacMaxChannels, or a sample rate that FLAC refuses. Reads audio
// from its first value on. Throws std::bad_alloc when memory runs out.
std::optional<std::int64_t> flacSize(WavAudio& audio);

}  // namespace spq
