#include "files/printable_name.h"

#include <cstddef>

namespace spq {
namespace {

void appendOctal(std::string& shown, unsigned char byte) {
  shown += '\\';
  shown += static_cast<char>('0' + ((byte >> 6) & 7));
  shown += static_cast<char>('0' + ((byte >> 3) & 7));
  shown += static_cast<char>('0' + (byte & 7));
}

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence that starts at name[at] (a
// byte of 0x80 or more), or 0 when none does: a stray continuation byte, a
// sequence cut short, an overlong form, a surrogate or a value beyond
// U+10FFFF.
std::size_t sequenceLength(std::string_view name, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(name[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  // The range the second byte must lie in; the bytes after it are plain
  // continuation bytes.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong below U+0800
    if (lead == 0xED) high = 0x9F;  // the surrogates U+D800 to U+DFFF
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong below U+10000
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  if (name.size() - at < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!continuation(byte(i))) return 0;
  }
  return length;
}

// The C1 controls U+0080 to U+009F are written C2 80 to C2 9F; a terminal
// takes U+009B as the start of a control sequence, as it does ESC [.
bool c1Control(std::string_view name, std::size_t at) {
  return static_cast<unsigned char>(name[at]) == 0xC2 &&
         static_cast<unsigned char>(name[at + 1]) <= 0x9F;
}

}  // namespace

std::string printableName(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  std::size_t at = 0;
  while (at < name.size()) {
    const auto byte = static_cast<unsigned char>(name[at]);
    if (byte < 0x20 || byte == 0x7F) {
      appendOctal(shown, byte);
      ++at;
    } else if (byte < 0x80) {
      shown += name[at++];
    } else if (const std::size_t length = sequenceLength(name, at);
               length == 0 || c1Control(name, at)) {
      // Escaped one byte at a time; a lead byte is examined afresh after it.
      for (const std::size_t end = at + (length == 0 ? 1 : length); at < end; ++at) {
        appendOctal(shown, static_cast<unsigned char>(name[at]));
      }
    } else {
      shown.append(name.substr(at, length));
      at += length;
    }
  }
  return shown;
}

std::string printableBytes(std::string_view bytes) {
  std::string shown;
  shown.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) {
      appendOctal(shown, byte);
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace spq
