// Reader of a packed (.SPQ) file, for spqunpack and the meter: its header,
// what it really holds (packed_extent.h) and its stored blocks. A file that
// begins with the coded form's magic (.SPQZ, whatever its name) is decoded
// on the way, block by block, so it reads exactly as the packed file it
// stands for.
//
// Reads go through a FileReader, so a read that fails other than at the end
// of the file throws FileError (Read) carrying the file's name; coded data
// that cannot be decoded throws DamagedInput carrying it.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codec/packed_extent.h"
#include "codec/packed_format.h"
#include "codec/packed_header.h"
#include "files/file_reader.h"

namespace spq {

class PackedFile {
 public:
  // Opens name for reading (never creating it; "-" is standard input) and
  // reads its header. A pipe or FIFO is read front to back, once. Throws FileError (Open) carrying
  // name when the file cannot be opened or is a directory; std::bad_alloc when memory runs out.
  // A coded file's version-2 segments are decoded on this thread as they
  // are read, unless taken to be decoded elsewhere (takeSegment).
  explicit PackedFile(const std::string& name);

  // The header, with whether the file holds all of it and starts with the magic.
  const ParsedPackedHeader& header() const noexcept { return header_; }

  // Length of the file in bytes, as found when it was opened; -1 for a pipe.
  std::int64_t fileSize() const noexcept { return file_.fileSize(); }

  // The blocks and samples that the file holds of those its header declares,
  // by its size when it was opened; a stream is taken to hold them all. The
  // blocks really read may be fewer (a file cut short while it is read, a
  // stream that ends early) or, for a file that grows, more.
  packed::Extent extent() const noexcept;

  // Reads the 1024 stored values of block k (0 for the first; in increasing
  // order for a stream or a coded file) into values; those the file does not hold read as
  // zeros (a value of which the file holds one byte among them), and so does
  // every block after the first one cut short. Returns how many it held.
  int readBlock(std::int64_t k, std::span<std::int16_t, packed::kBlockValues> values);
  // The bytes of its block that the last readBlock found, an odd last byte
  // included: what a stream's length is counted from.
  int bytesOfLastBlock() const noexcept { return lastBlockBytes_; }

  // True once a read (of the header or of a block) has met the end of the
  // file; for a coded file, the end of the packed bytes it restores.
  bool truncated() const noexcept { return decoder_ ? packedEnded_ : file_.truncated(); }

  // True when reading the next block would wait for a stream to deliver
  // more (for a coded file, its next bytes, however many it takes).
  bool wouldWait() const noexcept;

  // True for a coded (.SPQZ) file.
  bool coded() const noexcept { return decoder_ != nullptr; }
  // True for a coded file of version 2, whose blocks come in segments that
  // decode on their own.
  bool segmented() const noexcept;
  // Whether the blocks that follow are those of a whole segment of a
  // segmented file, so that takeSegment may take them undecoded.
  bool segmentNext() const noexcept;
  // The next segment's coded body, taken into body instead of reading its
  // blocks; decodeSegment decodes it, on whichever thread. Throws
  // DamagedInput for damage met in reading it, or after the segment taken
  // before it; FileError (Read) as a read does.
  struct Segment {
    std::uint64_t number = 0;  // counted from 1
    int blocks = 0;            // as its body states them, at most 256
  };
  Segment takeSegment(std::vector<std::uint8_t>& body);
  // Decodes the body of segment number into the packed bytes of its blocks
  // and checks them; allocates nothing when blocks has room for 256 blocks
  // and none is damaged. What it meets (damage, memory running out) is kept
  // in failure, for throwSegmentFailure to throw on the reading thread.
  static void decodeSegment(std::span<const std::uint8_t> body, std::uint64_t number,
                            std::vector<std::uint8_t>& blocks,
                            std::exception_ptr& failure) noexcept;
  // Throws what decodeSegment kept: DamagedInput, naming the segment, for
  // damage.
  [[noreturn]] void throwSegmentFailure(const std::exception_ptr& failure) const;

  // True for a coded file marked as made for the midpoint restore; known
  // once the header is read (as it is on opening).
  bool marksMidpoint() const noexcept { return midpointMarked_; }

  // For a coded file of known size, the packed file's length that its
  // trailer states, unchecked until the file is decoded (none when it cannot
  // be one, see packed_file.cpp); none for a packed file and for a stream.
  std::optional<std::int64_t> statedPackedLength() const noexcept { return packedLength_; }

  // For a coded file made from a WAV stream whose header keeps the
  // stream's placeholder size (spqpack -z to standard output), the WAV data
  // size that the stream held: as the trailer of a file of known size states it
  // (read on opening, unchecked until decoded), or once the file is decoded
  // (finish). None for any other file.
  std::optional<std::uint32_t> heldDataSize() const noexcept;
  // The WAV data size the file stands for, as listed and tested: the held
  // data size where the file states one, else what its header declares.
  std::uint32_t dataSize() const noexcept {
    return heldDataSize().value_or(header_.header.dataSize());
  }
  // For a coded file once it is decoded (finish), the length of the packed
  // file restored, as checked; none before and for a packed file.
  std::optional<std::int64_t> decodedPackedLength() const noexcept;

  // For a coded file, how many of its bytes have been read: after finish(),
  // all of them. 0 for a packed file.
  std::int64_t codedBytesRead() const noexcept;

  // Declares the blocks read so far the last ones wanted: for a coded file,
  // what has not been decoded is decoded and checked, so that damage after
  // them is still reported. Throws DamagedInput.
  void finish();

  // The coded form's parts; defined in packed_file.cpp.
  class Decoder;
  ~PackedFile();
  PackedFile(const PackedFile&) = delete;
  PackedFile& operator=(const PackedFile&) = delete;

 private:
  // The packed bytes that follow, from the file or through the decoder;
  // returns how many there were.
  std::int64_t readPacked(std::int64_t offset, std::uint8_t* dest, std::int64_t count);

  std::string name_;  // as shown in messages
  FileReader file_;
  std::unique_ptr<Decoder> decoder_;
  bool midpointMarked_ = false;
  // The packed file's length, where it is known before reading it: a coded
  // file tells it in its trailer.
  std::optional<std::int64_t> packedLength_;
  // The held data size that the trailer states, read with the length.
  std::optional<std::uint32_t> statedHeldDataSize_;
  // Whether a read of a coded file's packed bytes has come up short: its
  // own reads go past its end whenever it is read to the end.
  bool packedEnded_ = false;
  ParsedPackedHeader header_;
  std::array<std::uint8_t, packed::kBlockBytes> raw_{};  // one block's bytes, before decoding
  int lastBlockBytes_ = 0;
};

}  // namespace spq
