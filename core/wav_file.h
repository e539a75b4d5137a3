// Reader of a file laid out as a 44-byte WAV header followed by 16-bit
// little-endian values. Both programs read through it: spqpack its WAV input
// (header at offset 0), spqunpack a packed file (the WAV header copy at
// offset 92, coefficient blocks after it).
//
// The header is captured by three reads and never interpreted except for
// dataSize. Every read goes to an absolute position. Whatever a read does
// not deliver (end of file, a failed stream) reads as zero bytes; once a
// read has come up short, every later read of this reader delivers zeros,
// and truncated() says so.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

namespace spq {

class WAVFile {
 public:
  static constexpr int kRiffHeaderSize = 8;
  static constexpr int kFormatHeaderSize = 28;
  static constexpr int kDataHeaderSize = 8;
  static constexpr int kHeaderSize = kRiffHeaderSize + kFormatHeaderSize + kDataHeaderSize;

  // Allocates the buffer of capacity 16-bit values, then opens name for
  // reading (never creating it) and captures the header at offset 0.
  // Throws FileOpenError carrying name when the file cannot be opened or is
  // a directory; std::bad_alloc when the buffer cannot be allocated.
  WAVFile(const std::string& name, std::int16_t capacity);

  // Captures the 44 header bytes found at the absolute byte offset, and
  // takes the data to start right after them.
  void readHeader(std::int64_t offset);

  // Reads min(count, bufferSize()) 16-bit values into buffer(), starting
  // with value number first of the data (byte dataStart() + 2 * first).
  void readSamples(std::int64_t first, int count);

  // Reads count bytes at the absolute byte offset into dest.
  void readBytes(std::uint8_t* dest, std::int64_t offset, int count);

  // Writes the 44 captured header bytes, unchanged, to out.
  void writeHeader(std::ostream& out) const;

  const std::int16_t* buffer() const noexcept { return buffer_.get(); }
  std::int16_t bufferSize() const noexcept { return bufferSize_; }

  const std::array<std::uint8_t, kRiffHeaderSize>& riffHeader() const noexcept {
    return riffHeader_;
  }
  const std::array<std::uint8_t, kFormatHeaderSize>& formatHeader() const noexcept {
    return formatHeader_;
  }
  const std::array<std::uint8_t, kDataHeaderSize>& dataHeader() const noexcept {
    return dataHeader_;
  }
  // The 44 captured bytes in file order.
  std::array<std::uint8_t, kHeaderSize> header() const noexcept;

  // Bytes 40 to 43 of the captured header: the number of bytes of audio data.
  std::int32_t dataSize() const noexcept;
  // Absolute byte position of the first data value.
  std::int64_t dataStart() const noexcept { return dataStart_; }

  // True once any read of this reader has delivered fewer bytes than asked for.
  bool truncated() const noexcept { return truncated_; }

 private:
  // Reads count bytes at offset into dest, zero-filling what is not delivered.
  void readAt(std::int64_t offset, std::uint8_t* dest, std::int64_t count);

  static constexpr std::size_t kStreamBufferSize = 64 * 1024;

  std::unique_ptr<std::int16_t[]> buffer_;
  std::int16_t bufferSize_;
  std::unique_ptr<std::uint8_t[]> rawBlock_;  // bytes of one buffer load, before decoding
  std::unique_ptr<char[]> streamBuffer_;      // must outlive stream_
  std::ifstream stream_;
  std::array<std::uint8_t, kRiffHeaderSize> riffHeader_{};
  std::array<std::uint8_t, kFormatHeaderSize> formatHeader_{};
  std::array<std::uint8_t, kDataHeaderSize> dataHeader_{};
  std::int64_t dataStart_ = 0;
  std::int64_t position_ = 0;  // where stream_ stands, so that reads in sequence need no seek
  bool truncated_ = false;
};

}  // namespace spq
