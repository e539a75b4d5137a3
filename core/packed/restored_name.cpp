/*
 * Cuts a stored path down to its last component, and tells whether a name can be a file's.
 */
#include "packed/restored_name.h"

namespace spq {

std::string restoredNameFor(std::string_view storedName) {
  const auto lastSeparator = storedName.find_last_of("/\\");
  if (lastSeparator == std::string_view::npos) return std::string(storedName);
  // "MUSIC/" gives an empty name, which isPlainFileName refuses.
  return std::string(storedName.substr(lastSeparator + 1));
}

bool isPlainFileName(std::string_view name) { return !name.empty() && name != "." && name != ".."; }

}  // namespace spq
