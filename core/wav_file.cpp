#include "wav_file.h"

#include <algorithm>
#include <cstring>

#include "le_bytes.h"

namespace spq {

WAVFile::WAVFile(const std::string& name, std::int16_t capacity)
    : buffer_(std::make_unique_for_overwrite<std::int16_t[]>(
          static_cast<std::size_t>(std::max<std::int16_t>(capacity, 0)))),
      bufferSize_(std::max<std::int16_t>(capacity, 0)),
      rawBlock_(std::make_unique_for_overwrite<std::uint8_t[]>(
          2 * static_cast<std::size_t>(bufferSize_))),
      readAhead_(std::make_unique_for_overwrite<std::uint8_t[]>(kReadAheadSize)),
      file_(name),
      // A pipe or FIFO has no length to bound reads by.
      fileSize_(file_.seekable() ? file_.size() : -1) {
  readHeader(0);
}

void WAVFile::readHeader(std::int64_t offset) {
  readAt(offset, riffHeader_.data(), kRiffHeaderSize);
  readAt(offset + kRiffHeaderSize, formatHeader_.data(), kFormatHeaderSize);
  readAt(offset + kRiffHeaderSize + kFormatHeaderSize, dataHeader_.data(), kDataHeaderSize);
  dataStart_ = offset + kHeaderSize;
}

int WAVFile::readSamples(std::int64_t first, int count) {
  const int n = std::clamp(count, 0, static_cast<int>(bufferSize_));
  const std::int64_t delivered =
      readAt(dataStart_ + 2 * first, rawBlock_.get(), 2 * static_cast<std::int64_t>(n));
  for (int i = 0; i < n; ++i) buffer_[i] = readLE16(&rawBlock_[2 * i]);
  return static_cast<int>(delivered / 2);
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

std::int64_t WAVFile::readAt(std::int64_t offset, std::uint8_t* dest, std::int64_t count) {
  std::int64_t delivered = 0;
  if (!truncated_ && count > 0) {
    delivered =
        count >= kReadAheadSize || !file_.seekable()
            ? static_cast<std::int64_t>(file_.readAt(offset, dest, static_cast<std::size_t>(count)))
            : readAhead(offset, dest, count);
  }
  if (delivered < count) truncated_ = true;
  std::fill(dest + delivered, dest + count, std::uint8_t{0});
  return delivered;
}

std::int64_t WAVFile::readAhead(std::int64_t offset, std::uint8_t* dest, std::int64_t count) {
  const bool held =
      offset >= readAheadStart_ && offset + count <= readAheadStart_ + readAheadLength_;
  if (!held) {
    readAheadStart_ = offset;
    readAheadLength_ = 0;  // stays empty should the read throw
    readAheadLength_ = static_cast<std::int64_t>(
        file_.readAt(offset, readAhead_.get(), static_cast<std::size_t>(kReadAheadSize)));
  }
  const std::int64_t available =
      std::clamp<std::int64_t>(readAheadStart_ + readAheadLength_ - offset, 0, count);
  std::memcpy(dest, readAhead_.get() + (offset - readAheadStart_),
              static_cast<std::size_t>(available));
  return available;
}

}  // namespace spq
