#include "program/packed_scan.h"

#include <unistd.h>

#include <array>

#include "files/file_error.h"
#include "files/printable_name.h"
#include "packed/damaged_input.h"
#include "program/command_line.h"
#include "program/console.h"
#include "program/messages.h"

namespace spq {

std::int64_t readPackedLength(PackedFile& file) {
  std::array<std::int16_t, packed::kBlockValues> values{};
  std::int64_t length = packed::kHeaderSize;
  for (std::int64_t k = 0;; ++k) {
    file.readBlock(k, values);
    // Counted in bytes: an odd last byte is no value, but it is there.
    length += file.bytesOfLastBlock();
    if (file.bytesOfLastBlock() < packed::kBlockBytes) break;
  }
  file.finish();
  // Once the check has passed, a coded file's trailer states the length to
  // the byte.
  if (file.coded() && file.statedPackedLength()) return *file.statedPackedLength();
  return length;
}

bool examineEach(const std::vector<std::string>& names,
                 const std::function<bool(const std::string& name, PackedFile& file)>& examine) {
  bool allSound = true;
  for (const std::string& name : names) {
    if (name == kStandardInputArgument && ::isatty(STDIN_FILENO) == 1) {
      console::error(messages::kStdinIsTerminal);
      allSound = false;
      continue;
    }
    try {
      PackedFile file(name);
      allSound = examine(name, file) && allSound;
    } catch (const FileError& failure) {
      // Standard output that cannot be written ends the run.
      if (failure.kind() == FileError::Kind::Write) throw;
      console::error(failure.prefix(), failure.name(), failure.reason());
      allSound = false;
    } catch (const DamagedInput& damaged) {
      console::error(printableName(damaged.name()) + ": " + damaged.what());
      allSound = false;
    }
  }
  return allSound;
}

}  // namespace spq
