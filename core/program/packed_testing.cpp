#include "program/packed_testing.h"

#include <optional>
#include <string_view>

#include "files/printable_name.h"
#include "program/command_line.h"
#include "program/console.h"
#include "program/listing_messages.h"
#include "program/packed_scan.h"
#include "program/run_guard.h"

namespace spq {
namespace {

// What is wrong with the header parsed of a packed file, after the name;
// none when it is a whole packed header.
std::optional<std::string> headerFault(const ParsedPackedHeader& parsed) {
  if (!parsed.hasMagic) return std::string(listing_messages::kNotPacked);
  if (!parsed.complete) return std::string(listing_messages::kCutInHeader);
  return std::nullopt;
}

// What is wrong with a packed file whose header parsed is, that stands for
// dataSize bytes of audio and whose length in bytes is length, after the
// name; none for a sound one.
std::optional<std::string> packedFault(const ParsedPackedHeader& parsed, std::uint32_t dataSize,
                                       std::int64_t length) {
  if (auto fault = headerFault(parsed)) return fault;
  const std::int64_t declared = declaredPackedLength(dataSize);
  if (length < declared) {
    return listing_messages::cutShort((length - packed::kHeaderSize) / packed::kBlockBytes,
                                      packed::declaredExtent(dataSize).blocks);
  }
  if (length > declared) return std::string(listing_messages::kBytesAfterBlocks);
  return std::nullopt;
}

bool testFile(const std::string& name, PackedFile& file) {
  // A file that is no packed file by its header is not read further (a
  // device such as /dev/zero has no end). A packed file's size tells its
  // length; a coded file is decoded whole with its check (which reports
  // damage first), a stream read to its end.
  std::optional<std::string> fault = file.coded() ? std::nullopt : headerFault(file.header());
  if (!fault) {
    const std::int64_t length =
        !file.coded() && file.fileSize() >= 0 ? file.fileSize() : readPackedLength(file);
    // Read to the end: a coded file made from a stream has told the size
    // the stream held.
    fault = packedFault(file.header(), file.dataSize(), length);
  }
  if (fault) console::error(printableName(shownInputName(name)) + *fault);
  return !fault;
}

}  // namespace

int testPackedFiles(const std::vector<std::string>& names) {
  return examineEach(names, testFile) ? kExitSuccess : kExitFailure;
}

}  // namespace spq
