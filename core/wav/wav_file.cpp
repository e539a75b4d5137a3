/*
 * Reads a WAV file's header on opening, then serves samples by number or bytes by file offset.
 */
#include "wav/wav_file.h"

#include <algorithm>

#include "codec/le_bytes.h"

namespace spq {

// A negative capacity counts as 0. bufferSize_ must be initialised before rawBlock_, which takes
// two bytes per sample from it.
WAVFile::WAVFile(const std::string& name, std::int16_t capacity)
    : buffer_(std::make_unique_for_overwrite<std::int16_t[]>(
          static_cast<std::size_t>(std::max<std::int16_t>(capacity, 0)))),
      bufferSize_(std::max<std::int16_t>(capacity, 0)),
      rawBlock_(std::make_unique_for_overwrite<std::uint8_t[]>(
          2 * static_cast<std::size_t>(bufferSize_))),
      file_(name) {
  headerHeld_ = static_cast<int>(file_.read(0, header_.data(), wav::kHeaderSize));
}

int WAVFile::readSamples(std::int64_t first, int count) {
  return readSamples(first, count, buffer_.get());
}

int WAVFile::readSamples(std::int64_t first, int count, std::int16_t* into) {
  const int n = std::clamp(count, 0, static_cast<int>(bufferSize_));
  // Sample numbers become byte offsets here: with data at 44, sample 100 is at byte 244.
  const std::int64_t delivered =
      file_.read(dataStart_ + 2 * first, rawBlock_.get(), 2 * static_cast<std::int64_t>(n));
  readLE16s(rawBlock_.get(), static_cast<std::size_t>(n), into);
  // Half a sample at the end is not counted: 7 bytes make 3 samples.
  return static_cast<int>(delivered / 2);
}

int WAVFile::readBytes(std::uint8_t* dest, std::int64_t offset, int count) {
  return static_cast<int>(file_.read(offset, dest, std::max(count, 0)));
}

}  // namespace spq
