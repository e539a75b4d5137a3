// Reader of spqpack's WAV input: the first 44 bytes captured on opening, for
// the chunk walk (wav_layout.h), then 16-bit little-endian values of the
// data chunk, wherever the walk found it.
//
// Every read goes to an absolute position through a FileReader: whatever a
// read does not deliver because the file ends reads as zero bytes; once a
// read has come up short, every later read delivers zeros, and truncated()
// says so. A read that fails for any other reason throws FileError (Read)
// carrying the file's name.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "codec/wav_header.h"
#include "files/file_reader.h"

namespace spq {

class WAVFile {
 public:
  // Allocates the buffer of capacity 16-bit values, then opens name for
  // reading (never creating it) and captures the header at offset 0.
  // Throws FileError (Open) carrying name when the file cannot be opened or
  // is a directory; std::bad_alloc when a buffer cannot be allocated.
  WAVFile(const std::string& name, std::int16_t capacity);

  // Takes the data to start at the absolute byte offset (where the chunk
  // walk found the data chunk's first byte); 44 until then.
  void startDataAt(std::int64_t offset) noexcept { dataStart_ = offset; }

  // Reads min(count, bufferSize()) 16-bit values into buffer(), starting
  // with value number first of the data (byte dataStart() + 2 * first).
  // Returns how many of them the file delivered; the rest read as zeros.
  int readSamples(std::int64_t first, int count);
  // The same, the values into the caller's into (bufferSize() of them at
  // most) instead of buffer(): the block they are encoded from, say.
  int readSamples(std::int64_t first, int count, std::int16_t* into);

  // Reads count bytes at the absolute byte offset into dest; returns how
  // many the file delivered (the rest read as zeros).
  int readBytes(std::uint8_t* dest, std::int64_t offset, int count);

  const std::int16_t* buffer() const noexcept { return buffer_.get(); }
  std::int16_t bufferSize() const noexcept { return bufferSize_; }

  // The 44 captured bytes in file order, and how many of them the file held
  // (the rest read as zeros).
  const wav::Header& header() const noexcept { return header_; }
  int headerHeld() const noexcept { return headerHeld_; }

  // Bytes 40 to 43 of the captured header: the number of bytes of audio data.
  std::int32_t dataSize() const noexcept {
    return static_cast<std::int32_t>(wav::dataSize(header_));
  }
  // Absolute byte position of the first data value.
  std::int64_t dataStart() const noexcept { return dataStart_; }

  // Length of the file in bytes, as found when it was opened; -1 when it has
  // none (a pipe, a device).
  std::int64_t fileSize() const noexcept { return file_.fileSize(); }

  // What the system tells of the open file now (InputFile::status).
  struct stat status() const {
    return file_.status();
  }

  // True once any read of this reader has delivered fewer bytes than asked for.
  bool truncated() const noexcept { return file_.truncated(); }

  // Reads the file afresh, as a new reader of it would (FileReader::readAgain).
  void readAgain() noexcept { file_.readAgain(); }

  // True when reading the next count samples would wait for a stream to
  // deliver more.
  bool wouldWait(int count) const noexcept {
    return file_.wouldWait(2 * static_cast<std::size_t>(count));
  }

 private:
  std::unique_ptr<std::int16_t[]> buffer_;
  std::int16_t bufferSize_;
  std::unique_ptr<std::uint8_t[]> rawBlock_;  // bytes of one buffer load, before decoding
  FileReader file_;                           // opened after every buffer is allocated
  wav::Header header_{};
  int headerHeld_ = 0;
  std::int64_t dataStart_ = wav::kHeaderSize;
};

}  // namespace spq
