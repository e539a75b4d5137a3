/*
 * Rewrites control bytes in a name as octal escapes, so that it stays on one line.
 */
#include "printable_name.h"

namespace spq {

std::string printableName(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  for (const char c : name) {
    // Where char is signed, bytes from 0x80 on would otherwise compare below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      shown += '\\';
      // Three octal digits, high bits first: a newline (0x0A) becomes \012.
      shown += static_cast<char>('0' + ((byte >> 6) & 7));
      shown += static_cast<char>('0' + ((byte >> 3) & 7));
      shown += static_cast<char>('0' + (byte & 7));
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace spq
