#include "files/descriptor_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "file_bytes.h"
#include "temp_dir.h"

namespace spq {
namespace {

using test::Bytes;

Bytes pattern(std::size_t n, std::uint8_t first) {
  Bytes bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(first + i % 251);
  return bytes;
}

// The pieces each write(2) handed over, read off a socket that keeps them
// apart.
std::vector<Bytes> piecesOn(int fd) {
  std::vector<Bytes> pieces;
  Bytes piece(1 << 16);
  for (;;) {
    const ssize_t n = ::recv(fd, piece.data(), piece.size(), MSG_DONTWAIT);
    if (n <= 0) return pieces;
    pieces.emplace_back(piece.begin(), piece.begin() + n);
  }
}

// Writes of the sizes the programs use, one longer than the buffer, and
// bytes put in place, across the buffer's boundaries: each full buffer is
// one write(2), the rest goes on flush.
TEST(DescriptorWriter, HandsOverOneWriteForEachFullBuffer) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
  constexpr std::size_t kCapacity = 1000;
  Bytes expected;
  {
    DescriptorWriter writer(ends[0], kCapacity);
    for (const std::size_t n : {44u, 92u, 1024u, 2500u, 1u, 999u, 1000u}) {
      const Bytes piece = pattern(n, static_cast<std::uint8_t>(n));
      writer.write(piece);
      expected.insert(expected.end(), piece.begin(), piece.end());
      // The coder's way: bytes put straight into the buffer.
      const std::span<std::uint8_t> room = writer.room();
      ASSERT_FALSE(room.empty());
      const std::size_t put = std::min<std::size_t>(room.size(), 7);
      for (std::size_t i = 0; i < put; ++i) room[i] = static_cast<std::uint8_t>(200 + i);
      writer.filled(put);
      for (std::size_t i = 0; i < put; ++i) expected.push_back(static_cast<std::uint8_t>(200 + i));
    }
    const std::vector<Bytes> beforeFlush = piecesOn(ends[1]);
    EXPECT_EQ(beforeFlush.size(), expected.size() / kCapacity);
    for (const Bytes& piece : beforeFlush) EXPECT_EQ(piece.size(), kCapacity);
    writer.flush();
    Bytes received;
    for (const std::vector<Bytes>& pieces : {beforeFlush, piecesOn(ends[1])}) {
      for (const Bytes& piece : pieces) received.insert(received.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(received, expected);
    EXPECT_FALSE(writer.failed());
    writer.write(pattern(10, 0));
  }
  // Destruction closes the descriptor and drops what was still collected.
  EXPECT_TRUE(piecesOn(ends[1]).empty());
  ::close(ends[1]);
}

// A pipe made non-blocking by another program that shares it, full until its
// reader starts: the writer waits for room instead of failing.
TEST(DescriptorWriter, WaitsForAFullNonBlockingPipe) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
  const Bytes sent = pattern(1 << 20, 3);
  Bytes received;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Bytes chunk(1 << 16);
    while (const ssize_t n = ::read(ends[0], chunk.data(), chunk.size())) {
      if (n < 0) break;
      received.insert(received.end(), chunk.begin(), chunk.begin() + n);
    }
  });
  {
    DescriptorWriter writer(ends[1], 64 * 1024);
    writer.write(sent);
    writer.flush();
    EXPECT_FALSE(writer.failed()) << writer.error();
  }
  reader.join();
  ::close(ends[0]);
  EXPECT_EQ(received, sent);
}

// The first failure is the reason, whichever call made it, and nothing more
// reaches the file after it.
TEST(DescriptorWriter, KeepsTheFirstFailure) {
  const test::TempDir dir;
  const std::string name = dir.file("out");
  test::writeFile(name, pattern(20, 0));
  struct Case {
    const char* what;
    int flags;
    int expected;
  };
  for (const Case c : {Case{"refused write", O_RDONLY, EBADF}, Case{"noted", O_WRONLY, ENOSPC}}) {
    SCOPED_TRACE(c.what);
    DescriptorWriter writer(::open(name.c_str(), c.flags), 16);
    if (c.flags == O_WRONLY) writer.fail(ENOSPC);
    writer.write(pattern(40, 100));
    writer.writeAt(0, pattern(4, 100));
    writer.fail(EIO);
    writer.close();
    EXPECT_TRUE(writer.failed());
    EXPECT_EQ(writer.error(), c.expected);
    EXPECT_EQ(test::readFile(name), pattern(20, 0));
  }
}

// Bytes already written are replaced in place once what is collected is out.
TEST(DescriptorWriter, WriteAtReplacesWrittenBytes) {
  const test::TempDir dir;
  const std::string name = dir.file("out");
  {
    DescriptorWriter writer(::open(name.c_str(), O_WRONLY | O_CREAT, 0600), 16);
    writer.write(pattern(40, 0));
    writer.writeAt(2, pattern(3, 100));
    writer.close();
    EXPECT_FALSE(writer.failed());
  }
  Bytes expected = pattern(40, 0);
  const Bytes replaced = pattern(3, 100);
  std::copy(replaced.begin(), replaced.end(), expected.begin() + 2);
  EXPECT_EQ(test::readFile(name), expected);
}

}  // namespace
}  // namespace spq
