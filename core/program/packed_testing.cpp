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

// What is wrong with a packed file whose header parsed is and whose length
// in bytes is length, after the name; none for a sound one.
std::optional<std::string> packedFault(const ParsedPackedHeader& parsed, std::int64_t length) {
  if (!parsed.hasMagic) return std::string(listing_messages::kNotPacked);
  if (!parsed.complete) return std::string(listing_messages::kCutInHeader);
  const std::uint32_t dataSize = parsed.header.dataSize();
  const std::int64_t declared = declaredPackedLength(dataSize);
  if (length < declared) {
    return listing_messages::cutShort((length - packed::kHeaderSize) / packed::kBlockBytes,
                                      packed::blockCount(dataSize / 2));
  }
  if (length > declared) return std::string(listing_messages::kBytesAfterBlocks);
  return std::nullopt;
}

bool testFile(const std::string& name, PackedFile& file) {
  // A packed file's size tells its length; a coded file is decoded whole
  // with its check (which reports damage first), a stream read to its end.
  const std::int64_t length =
      !file.coded() && file.fileSize() >= 0 ? file.fileSize() : readPackedLength(file);
  const std::optional<std::string> fault = packedFault(file.header(), length);
  if (fault) console::error(printableName(shownInputName(name)) + *fault);
  return !fault;
}

}  // namespace

int testPackedFiles(const std::vector<std::string>& names) {
  return examineEach(names, testFile) ? kExitSuccess : kExitFailure;
}

}  // namespace spq
