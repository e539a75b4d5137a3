/*
 * Checks that WriteBuffer gathers the bytes of a std::ostream into pieces of its capacity, passes
 * the rest on at a flush or on destruction, and reports a refusal as a failed stream. A recording
 * sink stands at the far end, keeping the bytes, the size of each piece and the number of syncs.
 */
#include "write_buffer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace spq {
namespace {

// A sink that records every piece handed to it, and can refuse them all.
class RecordingSink : public std::streambuf {
 public:
  std::string bytes;
  std::vector<std::streamsize> pieces;
  int syncs = 0;
  bool refuse = false;

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    // Taking fewer than n bytes is how a stream buffer reports failure.
    if (refuse) return 0;
    pieces.push_back(n);
    bytes.append(s, static_cast<std::size_t>(n));
    return n;
  }
  // Single characters go through xsputn too, so they show up in pieces and obey refuse.
  int_type overflow(int_type c) override {
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }
  int sync() override {
    ++syncs;
    return 0;
  }
};

std::string text(std::size_t n, char first) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(first + i % 26);
  return s;
}

TEST(WriteBuffer, PassesBytesOnInPiecesOfItsCapacity) {
  RecordingSink sink;
  std::string expected;
  {
    WriteBuffer buffer(sink, 1000);
    std::ostream out(&buffer);
    // Writes of the sizes the programs use, one longer than the capacity,
    // and single characters, across the capacity's boundaries.
    for (const std::size_t n : {44u, 92u, 1024u, 1024u, 2500u, 1u, 999u, 1000u}) {
      const std::string piece = text(n, 'a');
      out.write(piece.data(), static_cast<std::streamsize>(n));
      expected += piece;
    }
    out.put('!');
    expected += '!';
    EXPECT_TRUE(out.good());
    // The writes add up to 6685 bytes: six pieces of 1000 have gone out and 685 wait for the
    // flush.
    for (const std::streamsize piece : sink.pieces) EXPECT_EQ(piece, 1000);
    EXPECT_EQ(sink.bytes, expected.substr(0, sink.bytes.size()));
    EXPECT_EQ(sink.pieces.size(), expected.size() / 1000);
    EXPECT_EQ(sink.syncs, 0);

    out.flush();
    EXPECT_EQ(sink.bytes, expected);
    EXPECT_EQ(sink.syncs, 1);
    out << "tail";
    expected += "tail";
  }
  // Destruction passes on what was left without a flush.
  EXPECT_EQ(sink.bytes, expected);
}

TEST(WriteBuffer, RefusedBytesFailTheStream) {
  struct Case {
    const char* what;
    std::size_t written;
    bool flush;
  };
  // 1500 bytes overfill the buffer, so the write itself fails; 10 bytes fit, and the refusal shows
  // only at the flush.
  for (const Case c : {Case{"buffer filled", 1500, false}, Case{"flushed", 10, true}}) {
    SCOPED_TRACE(c.what);
    RecordingSink sink;
    sink.refuse = true;
    WriteBuffer buffer(sink, 1000);
    std::ostream out(&buffer);
    const std::string piece = text(c.written, 'a');
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    if (c.flush) out.flush();
    EXPECT_TRUE(out.bad());
    EXPECT_TRUE(sink.bytes.empty());
  }
}

}  // namespace
}  // namespace spq
