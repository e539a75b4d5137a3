/*
 * Compares the leading bytes with the magic; fewer than four give false.
 */
#include "coded_format.h"

#include <algorithm>

namespace spq::coded {

bool hasCodedMagic(std::span<const std::uint8_t> bytes) noexcept {
  return bytes.size() >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), bytes.begin());
}

}  // namespace spq::coded
