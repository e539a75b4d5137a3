/*
 * Names a file's kind for a message, from cheapest evidence to dearest. fileKind first asks stat,
 * which settles directories, FIFOs, devices and empty files without opening them. Only a non-empty
 * regular file has its first bytes read, and these are compared with known signatures, ending in
 * otherAudioKind. An empty string means that nothing matched or the file could not be examined.
 */
#include "files/file_kind.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "files/printable_name.h"

namespace spq {
namespace {

constexpr std::size_t kLeadSize = 12;

bool startsWith(std::span<const std::uint8_t> lead, std::string_view magic, std::size_t at = 0) {
  if (lead.size() < at + magic.size()) return false;
  return std::equal(magic.begin(), magic.end(), lead.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

// The first bytes of the regular file name, as many as it holds up to
// kLeadSize; none when it cannot be read.
std::size_t readLead(const std::string& name, std::array<std::uint8_t, kLeadSize>& lead) {
  // O_NONBLOCK keeps the open from waiting should the name have become a FIFO since the stat.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t n = ::pread(fd, lead.data(), lead.size(), 0);
  ::close(fd);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

}  // namespace

std::string otherAudioKind(std::span<const std::uint8_t> lead) {
  if (startsWith(lead, "fLaC")) return "a FLAC file";
  if (startsWith(lead, "OggS")) return "an Ogg file";
  if (startsWith(lead, "ID3")) return "an MP3 file";
  // An MPEG audio frame begins with 11 set bits.
  if (lead.size() >= 2 && lead[0] == 0xFF && (lead[1] & 0xE0) == 0xE0) return "an MP3 file";
  if (startsWith(lead, "ftyp", 4)) return "an MP4 or M4A file";
  if (startsWith(lead, "FORM")) {
    // IFF: AIFF and AIFF-C, or another form (8SVX, 16SV, ...).
    if (startsWith(lead, "AIFF", 8) || startsWith(lead, "AIFC", 8)) return "an AIFF file";
    // The form type fills bytes 8 to 11, so a shorter lead cannot name it.
    if (lead.size() < 12) return "an IFF file";
    return "an IFF file of form \"" +
           printableBytes(std::string_view(reinterpret_cast<const char*>(&lead[8]), 4)) + '"';
  }
  // Sony Wave64: "riff" and the rest of a GUID.
  if (startsWith(lead, "riff\x2E\x91\xCF\x11")) return "a Sony Wave64 file";
  if (startsWith(lead, "caff")) return "a CAF file";
  if (startsWith(lead, ".snd")) return "an AU file";
  if (startsWith(lead, "RIFX")) return "a big-endian RIFF file";
  return {};
}

std::string fileKind(const std::string& name) {
  struct stat entry {};
  if (::stat(name.c_str(), &entry) != 0) return {};
  if (S_ISDIR(entry.st_mode)) return "a directory";
  if (S_ISFIFO(entry.st_mode)) return "a FIFO";
  if (S_ISCHR(entry.st_mode) || S_ISBLK(entry.st_mode)) return "a device";
  if (!S_ISREG(entry.st_mode)) return {};
  if (entry.st_size == 0) return "an empty file";
  std::array<std::uint8_t, kLeadSize> bytes{};
  // The span covers only the bytes delivered, so the zeros after a short read are never compared.
  const std::span<const std::uint8_t> lead(bytes.data(), readLead(name, bytes));
  // Bytes 4 to 7 are not checked. RIFF with something other than WAVE at offset 8 falls through
  // and ends as an empty string.
  if ((startsWith(lead, "RIFF") || startsWith(lead, "RF64")) && startsWith(lead, "WAVE", 8)) {
    return "a WAV file";
  }
  // The fourth byte, a space or Z, tells these two apart.
  if (startsWith(lead, "SPQ ")) return "a packed file";
  if (startsWith(lead, "SPQZ")) return "a coded file";
  return otherAudioKind(lead);
}

}  // namespace spq
