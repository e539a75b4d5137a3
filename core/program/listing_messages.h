// Texts of the listing (-l) and the test (-t) of packed and coded files,
// which spqunpack and spqz share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace spq::listing_messages {

// Refusals of the command line.
inline constexpr std::string_view kListAndTest = "-l and -t cannot be used together";
inline constexpr std::string_view kWritesNothing =
    "-l and -t write no file: -o and -c cannot be used with them";

// Follow the file's name.
inline constexpr std::string_view kNotPacked = ": not a packed file (no SPQ magic)";
inline constexpr std::string_view kCutInHeader = ": cut short in its header";
inline constexpr std::string_view kBytesAfterBlocks =
    ": damaged: bytes follow the blocks its header declares";
inline std::string cutShort(std::int64_t held, std::int64_t declared) {
  return ": cut short: it holds " + std::to_string(held) + " of the " + std::to_string(declared) +
         " blocks its header declares";
}

// The states of a file listed.
inline constexpr std::string_view kComplete = "complete";
inline constexpr std::string_view kCutShortState = "cut short";

}  // namespace spq::listing_messages
