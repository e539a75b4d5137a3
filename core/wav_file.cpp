/*
 * Captures a 44-byte header in three pieces, then serves 16-bit values or raw bytes from absolute
 * positions. The reading methods all go through readAt and share its state: position_ spares
 * needless seeks, and truncated_, once set, turns later reads into zeros. readHeader also moves
 * dataStart_, from which readSamples counts.
 */
#include "wav_file.h"

#include <algorithm>
#include <filesystem>

#include "file_open_error.h"
#include "le_bytes.h"

namespace spq {

WAVFile::WAVFile(const std::string& name, std::int16_t capacity)
    : buffer_(std::make_unique_for_overwrite<std::int16_t[]>(
          static_cast<std::size_t>(std::max<std::int16_t>(capacity, 0)))),
      bufferSize_(std::max<std::int16_t>(capacity, 0)),
      rawBlock_(std::make_unique_for_overwrite<std::uint8_t[]>(
          2 * static_cast<std::size_t>(bufferSize_))),
      streamBuffer_(std::make_unique_for_overwrite<char[]>(kStreamBufferSize)) {
  // The buffer has to be handed over before open: a library may ignore one given later.
  stream_.rdbuf()->pubsetbuf(streamBuffer_.get(), kStreamBufferSize);
  stream_.open(name, std::ios::in | std::ios::binary);
  // A directory opens without error here and fails only at its first read;
  // it is no more a readable file than a missing one.
  std::error_code ignored;
  // With the error code, is_directory returns false instead of throwing when the name cannot be
  // examined.
  if (!stream_ || std::filesystem::is_directory(name, ignored)) throw FileOpenError(name);
  readHeader(0);
}

void WAVFile::readHeader(std::int64_t offset) {
  readAt(offset, riffHeader_.data(), kRiffHeaderSize);
  readAt(offset + kRiffHeaderSize, formatHeader_.data(), kFormatHeaderSize);
  readAt(offset + kRiffHeaderSize + kFormatHeaderSize, dataHeader_.data(), kDataHeaderSize);
  // A header at offset 92 puts value 0 at byte 136 and value 10 at byte 156.
  dataStart_ = offset + kHeaderSize;
}

void WAVFile::readSamples(std::int64_t first, int count) {
  const int n = std::clamp(count, 0, static_cast<int>(bufferSize_));
  readAt(dataStart_ + 2 * first, rawBlock_.get(), 2 * static_cast<std::int64_t>(n));
  for (int i = 0; i < n; ++i) buffer_[i] = readLE16(&rawBlock_[2 * i]);
}

void WAVFile::readBytes(std::uint8_t* dest, std::int64_t offset, int count) {
  readAt(offset, dest, std::max(count, 0));
}

void WAVFile::writeHeader(std::ostream& out) const {
  const auto bytes = header();
  out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::array<std::uint8_t, WAVFile::kHeaderSize> WAVFile::header() const noexcept {
  std::array<std::uint8_t, kHeaderSize> bytes{};
  auto next = std::copy(riffHeader_.begin(), riffHeader_.end(), bytes.begin());
  next = std::copy(formatHeader_.begin(), formatHeader_.end(), next);
  std::copy(dataHeader_.begin(), dataHeader_.end(), next);
  return bytes;
}

std::int32_t WAVFile::dataSize() const noexcept { return readLE32(&dataHeader_[4]); }

void WAVFile::readAt(std::int64_t offset, std::uint8_t* dest, std::int64_t count) {
  std::int64_t delivered = 0;
  if (!truncated_) {
    // In this library a seek discards the stream's buffer, even a seek to
    // where the stream already is; reads in sequence skip it.
    if (offset != position_) {
      stream_.seekg(offset, std::ios::beg);
      position_ = offset;
    }
    if (stream_ && count > 0) {
      stream_.read(reinterpret_cast<char*>(dest), count);
      delivered = stream_.gcount();
      position_ += delivered;
    }
    // A failed seek sets the flag even when count is 0. Nothing clears it, so stream_ is not used
    // again and position_ no longer matters.
    if (!stream_ || delivered < count) truncated_ = true;
  }
  // After truncation delivered stays 0, so the whole of dest is cleared and no bytes of an earlier
  // load remain in it.
  std::fill(dest + delivered, dest + count, std::uint8_t{0});
}

}  // namespace spq
