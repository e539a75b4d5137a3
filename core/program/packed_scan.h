// What the listing (-l) and the test (-t) share: a walk over the files
// named, each opened as a PackedFile, and the length of the packed bytes a
// file holds, read to their end where nothing else tells it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/packed_extent.h"
#include "codec/packed_format.h"
#include "packed/packed_file.h"
#include "program/listing_messages.h"

namespace spq {

// The length in bytes of the packed file that a header declaring dataSize
// bytes of audio calls for: the header and every block, as spqpack writes it.
constexpr std::int64_t declaredPackedLength(std::uint32_t dataSize) noexcept {
  return packed::blockOffset(packed::blockCount(dataSize / 2));
}

// Reads the packed bytes of file from its first block to their end (for a
// coded file, decoding them and then checking the whole file) and returns
// their length, header included. For a packed stream that ends inside a
// block after an odd number of its bytes, one more. Throws DamagedInput and FileError (Read).
std::int64_t readPackedLength(PackedFile& file);

// Opens each of names in turn ("-" is standard input, refused when it is a
// terminal) and hands it to examine, which returns whether the file is
// sound. A file that cannot be opened or read, or whose coded data is
// damaged, is reported on standard error and counts as not sound; the next
// file is still examined. Returns whether every file was sound. A failed
// write (FileError, Write) that examine throws is passed on.
bool examineEach(const std::vector<std::string>& names,
                 const std::function<bool(const std::string& name, PackedFile& file)>& examine);

// What is wrong with a command line that asks to list (-l) or to test (-t):
// both at once, or either with an output named (-o, -c); none when it is
// sound or asks for neither.
constexpr std::optional<std::string_view> examinationFault(bool list, bool test,
                                                           bool output) noexcept {
  if (list && test) return listing_messages::kListAndTest;
  if ((list || test) && output) return listing_messages::kWritesNothing;
  return std::nullopt;
}

}  // namespace spq
