#pragma once

#include <string>
#include <string_view>

namespace spq {

// name as it may be shown on a terminal: every byte below 0x20 and the byte
// 0x7F becomes a backslash and three octal digits (ESC is "\033"), so a
// file name cannot send control sequences; all other bytes are kept.
std::string printableName(std::string_view name);

}  // namespace spq
