// Where spqpack's packed bytes go: straight into the output, or through the
// coder into its coded (.SPQZ) form.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "files/output_file.h"

namespace spq {

class BatchWorkers;

class PackedOutput {
 public:
  // Borrows output, which must outlive this; coded: write the coded form,
  // marked for the midpoint restore when midpoint, its segments coded on
  // segmentWorkers worker threads and this one.
  PackedOutput(OutputFile& output, bool coded, bool midpoint = false, int segmentWorkers = 0);
  ~PackedOutput();

  PackedOutput(const PackedOutput&) = delete;
  PackedOutput& operator=(const PackedOutput&) = delete;

  // Appends the packed file's next bytes. Throws FileError (Write).
  void write(std::span<const std::uint8_t> bytes);

  // Whether bytes already written can be replaced: not on standard output.
  bool rewritable() const noexcept { return output_.rewritable(); }

  // Replaces packed bytes already written; only when rewritable(). In the
  // coded form only bytes of the header, which it keeps unchanged: they are
  // rewritten there on commit, and its check covers them as replaced.
  void overwrite(std::int64_t offset, std::span<const std::uint8_t> bytes);

  // For the coded form, the WAV data size that the input held where the
  // header written cannot be restated (standard output): recorded for its
  // restore to restate. Nothing for the packed form.
  void recordHeldDataSize(std::uint32_t size) noexcept;

  // Writes out to standard output the packed bytes written so far
  // (OutputFile::passOnToReader); the coded form keeps what its coder holds.
  void passOnToReader() {
    if (encoder_ == nullptr) output_.passOnToReader();
  }

  // The worker threads that the coded form's segments are coded on, for
  // the blocks to be encoded on as well (one pool for both); none for a
  // packed file.
  BatchWorkers* workers() noexcept;

  // Ends the coded form, if any, and saves the output (OutputFile::commit).
  void commit();
  // The same, but an entry that has taken the name since the output was
  // created is not replaced (OutputFile::commitUnlessTaken): false then.
  bool commitUnlessTaken();

 private:
  class Encoder;

  OutputFile& output_;
  std::unique_ptr<Encoder> encoder_;
};

}  // namespace spq
