#pragma once

#include <string>
#include <string_view>

namespace spq {

// name as it may be shown on a terminal: every byte below 0x20, the byte
// 0x7F, each byte of a C1 control character in UTF-8 (U+0080 to U+009F, the
// 8-bit CSI U+009B among them) and each byte that is not part of well-formed
// UTF-8 becomes a backslash and three octal digits (ESC is "\033", U+009B
// "\302\233", a lone Latin-1 "é" "\351"), so a file name cannot send control
// sequences, not even to a terminal that reads 8-bit controls; every other
// character, in UTF-8, is kept as it is.
std::string printableName(std::string_view name);

// Bytes of a file that are not text as they may be shown: as printableName
// shows them, and every byte of 0x80 and more escaped too, well-formed UTF-8
// or not.
std::string printableBytes(std::string_view bytes);

}  // namespace spq
