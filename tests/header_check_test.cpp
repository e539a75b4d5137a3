/*
 * Checks isCanonicalPcmHeader against a table of edits. Each case takes a known-good header,
 * changes it in place through its own function and compares the verdict with the one expected, so
 * a rejection is traced to that edit alone.
 */
#include "header_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "le_bytes.h"
#include "wav_image.h"

namespace spq {
namespace {

using Header = std::array<std::uint8_t, WAVFile::kHeaderSize>;

// The copy's length comes from wavHeader's result, which must not exceed kHeaderSize; a shorter
// one would leave zeros at the end.
Header canonical() {
  const test::Bytes bytes = test::wavHeader(1000);
  Header header{};
  std::copy(bytes.begin(), bytes.end(), header.begin());
  return header;
}

// Overwrites exactly text.size() bytes, with no terminator, so a four-letter tag leaves the next
// field intact.
void putText(Header& header, int offset, const std::string& text) {
  std::copy(text.begin(), text.end(), header.begin() + offset);
}

TEST(IsCanonicalPcmHeader, AcceptsOnlyTheCanonicalLayoutOfA16BitPcmFile) {
  struct Case {
    const char* what;
    std::function<void(Header&)> change;
    bool canonical;
  };
  const Case cases[] = {
      {"mono 44.1 kHz", [](Header&) {}, true},
      {"stereo 48 kHz",
       [](Header& h) {
         // These fields depend on each other: 2 channels of 2 bytes make 4 per frame, and 48000 *
         // 4 = 192000 bytes per second.
         writeLE16(&h[22], 2);
         writeLE32(&h[24], 48000);
         writeLE32(&h[28], 192000);
         writeLE16(&h[32], 4);
       },
       true},
      {"any RIFF and data sizes",
       [](Header& h) {
         // -1 is stored as four 0xFF bytes, the largest unsigned size.
         writeLE32(&h[4], -1);
         writeLE32(&h[40], -1);
       },
       true},
      {"RIFX instead of RIFF", [](Header& h) { putText(h, 0, "RIFX"); }, false},
      {"no WAVE form", [](Header& h) { putText(h, 8, "AVI "); }, false},
      {"another chunk before the format", [](Header& h) { putText(h, 12, "LIST"); }, false},
      {"format chunk of 18 bytes", [](Header& h) { writeLE32(&h[16], 18); }, false},
      {"IEEE float format", [](Header& h) { writeLE16(&h[20], 3); }, false},
      {"extensible format", [](Header& h) { writeLE16(&h[20], -2); }, false},
      {"8 bits per sample", [](Header& h) { writeLE16(&h[34], 8); }, false},
      {"24 bits per sample", [](Header& h) { writeLE16(&h[34], 24); }, false},
      {"another chunk before the data", [](Header& h) { putText(h, 36, "fact"); }, false},
      {"tags in small letters", [](Header& h) { putText(h, 36, "DATA"); }, false},
      {"all zero (a file shorter than its header)", [](Header& h) { h.fill(0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew each time, so no edit carries into the next case.
    Header header = canonical();
    c.change(header);
    EXPECT_EQ(isCanonicalPcmHeader(header), c.canonical);
  }
}

}  // namespace
}  // namespace spq
