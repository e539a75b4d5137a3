// Restores a packed file from its coded (.SPQZ) form, a block at a time,
// as the caller reads:
//
//   CodedDecoder decoder(source);
//   while (std::size_t n = decoder.read(buffer)) use(buffer, n);
//
// read returns the packed file's bytes in order and 0 at the end: those of
// one piece (the header, a block) at most, decoded from the bytes the
// source has delivered so far, so that from a pipe each block comes out
// as soon as its coded bytes are in (readFull fills a buffer). The
// length and the CRC-32 are checked as soon as the last block is decoded,
// before its bytes are handed out: a read that returns the last bytes has
// found them sound. A caller that needs fewer bytes than the file holds
// calls finish() to have the rest checked. Memory stays bounded however
// long the file: for version 1 one block and a 64 KiB buffer, for version 2
// one segment (256 blocks) and its coded bytes. Damage found in a segment
// names it (CodedError::segment).
//
// Every failure of the coded data is a CodedError: NotCoded, WrongVersion,
// Truncated, Malformed (bytes after the end among them) or CheckFailed.
// What the source throws is passed on.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <vector>

#include "codec/packed_format.h"
#include "spqz/block_model.h"
#include "spqz/byte_buffers.h"
#include "spqz/coded_format.h"
#include "spqz/coded_stream.h"
#include "spqz/joined_crc32.h"
#include "spqz/range_coder.h"

namespace spq::spqz {

class CodedDecoder : public ByteSource {
 public:
  // runner, when given (it must outlive this), decodes the segments of a
  // version-2 file several at a time: as many as its width are read ahead,
  // but never past a read that would wait for the source, and handed out
  // in order. The bytes and the damage reported are the same either way.
  explicit CodedDecoder(ByteSource& source, ParallelRunner* runner = nullptr);

  // The next packed bytes, up to into.size() of them and no further than
  // the end of the piece decoded last (the next one is decoded when it is
  // all read); 0 at the end.
  std::size_t read(std::span<std::uint8_t> into) override;
  // Decodes and checks whatever has not been read; the bytes are dropped.
  void finish();
  // The packed file's length in bytes, once the end has been decoded and
  // checked (by a read that returned the last bytes, or by finish()).
  std::optional<std::uint64_t> packedLength() const noexcept {
    return stage_ == Stage::Done ? std::optional<std::uint64_t>(length_) : std::nullopt;
  }
  // True once the start is read for a file of version 2, whose blocks come
  // in segments.
  bool segmented() const noexcept { return version_ == kVersion2; }
  // Version 2: whether the packed bytes that follow
  // are the blocks of a whole segment, those before it all read out, so that
  // the caller may take the segment undecoded (takeSegment) instead.
  bool segmentNext() const noexcept {
    return version_ == kVersion2 && stage_ == Stage::Blocks && outNext_ == outHeld_ &&
           aheadOut_ == aheadRead_ && !readFailure_ && nextSegmentLength_ != 0;
  }
  // Whether taking the next segment would wait for the source.
  bool segmentWouldWait() const { return in_.wouldWait(nextSegmentLength_ + kSegmentLengthSize); }
  struct TakenSegment {
    std::uint64_t number = 0;  // counted from 1
    int blocks = 0;            // as its body states them
  };
  // Only when segmentNext(): takes the next segment's body into body, as
  // its blocks read, for decodeSegment (segment_coder.h) to decode and
  // check on any thread. The length and the check count its blocks by the
  // segment's own CRC-32; when the end follows, the tail (left for read)
  // and the trailer are read and checked. Damage met after the body is
  // reported by the next read, takeSegment or finish, so that the
  // segment's own, found in decoding it, comes first.
  TakenSegment takeSegment(std::vector<std::uint8_t>& body);
  // True when the file is marked as made for the midpoint restore (only a
  // version-2 file can be). Reads the start of the file when no read has.
  bool marksMidpoint();
  // The WAV data size that a version-2 file made from a packed stream
  // records as held by its input, once the end is decoded and checked;
  // none when the packed header states it already (or for version 1).
  std::optional<std::uint32_t> heldDataSize() const noexcept {
    return stage_ == Stage::Done && heldDataSize_ != kNoHeldDataSize
               ? std::optional<std::uint32_t>(heldDataSize_)
               : std::nullopt;
  }

 private:
  enum class Stage { Start, Blocks, Done };

  // Decodes the next piece (the header, a block, the tail) into out_.
  void produce();
  void readStart();
  void endIfLast();
  void readTrailer();
  void hold(std::size_t count);
  // Version 2.
  void readSegment();
  void readSegmentGroup();
  void decodeGroup();
  std::uint32_t readSegmentLength();
  void endSegments();

  ByteReader in_;
  std::optional<RangeDecoder> coder_;
  BlockModel model_;
  JoinedCrc32 crc_;
  std::uint64_t length_ = 0;
  Stage stage_ = Stage::Start;
  std::uint8_t version_ = 0;
  bool midpoint_ = false;
  std::uint32_t heldDataSize_ = kNoHeldDataSize;
  // Version 2: the length of the next segment's body, the segments read.
  std::uint32_t nextSegmentLength_ = 0;
  std::uint64_t segmentsRead_ = 0;
  std::vector<std::uint8_t> body_;
  std::vector<std::uint8_t> segment_;
  // With a runner: the segments read ahead, those handed out of them, and
  // the damage met in reading on (reported once those before it are out).
  struct Ahead {
    std::vector<std::uint8_t> body;
    std::vector<std::uint8_t> blocks;
    std::exception_ptr failure;
  };
  ParallelRunner* runner_;
  std::vector<Ahead> ahead_;
  std::size_t aheadRead_ = 0;
  std::size_t aheadOut_ = 0;
  std::exception_ptr readFailure_;
  // Damage met after the segment taken last (takeSegment).
  std::exception_ptr afterTaken_;
  // A block or the header, and the tail when it follows them (version 2:
  // a segment's blocks and the tail).
  std::vector<std::uint8_t> out_;
  std::size_t outNext_ = 0;
  std::size_t outHeld_ = 0;
};

}  // namespace spq::spqz
