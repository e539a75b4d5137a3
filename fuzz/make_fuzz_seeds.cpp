// make_fuzz_seeds DIR
//
// Writes the seed corpus of every fuzz target to DIR/<target>/: small, valid
// inputs of the sizes where the block arithmetic turns (0, 1, 511, 512, 513
// and 1025 Samples), WAV headers that are not canonical, packed files cut
// short at every field boundary, hostile stored names and steps, data sizes
// at the edges of the 32-bit range, and the 64-bit sizes and counts of RF64
// files and the lengths in coded files' trailers up to 2^64 - 1. The fuzzer
// mutates from here.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "codec/le_bytes.h"
#include "pack_input.h"
#include "spqz/coded_encoder.h"
#include "spqz/memory_stream.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kSubnormal = std::numeric_limits<double>::denorm_min();
constexpr std::uint64_t kLargest64 = std::numeric_limits<std::uint64_t>::max();
// 2^63 - 1, the largest value a signed 64-bit size can hold. The seeds step just below and just
// above it, which is why it is kept unsigned: adding 1 to the signed value would overflow.
constexpr auto kLargestSigned =
    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// Owns the directory of one target and writes one file per seed into it. A name used twice within
// a target silently replaces the earlier seed, so names must differ. Files from former runs under
// other names stay where they are.
class SeedWriter {
 public:
  SeedWriter(const fs::path& root, const std::string& target) : dir_(root / target) {
    fs::create_directories(dir_);
  }
  void write(const std::string& name, const Bytes& bytes) const {
    std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A seed that cannot be written ends the whole program with status 1, so a corpus with gaps
    // does not pass for a complete one.
    if (!out) {
      std::cerr << "make_fuzz_seeds: cannot write " << (dir_ / name) << '\n';
      std::exit(1);
    }
  }

 private:
  fs::path dir_;
};

// Adds the characters without a terminating zero, so a chunk name such as "data" takes exactly its
// four bytes.
void append(Bytes& bytes, const std::string& text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
}

void append16(Bytes& bytes, std::int16_t value) {
  std::uint8_t b[2];
  spq::writeLE16(b, value);
  bytes.insert(bytes.end(), b, b + 2);
}

void append32(Bytes& bytes, std::int32_t value) {
  std::uint8_t b[4];
  spq::writeLE32(b, value);
  bytes.insert(bytes.end(), b, b + 4);
}

void append64(Bytes& bytes, std::uint64_t value) {
  std::uint8_t b[8];
  spq::writeLE64(b, value);
  bytes.insert(bytes.end(), b, b + 8);
}

void appendDouble(Bytes& bytes, double value) {
  std::uint8_t b[8];
  spq::writeLEDouble(b, value);
  bytes.insert(bytes.end(), b, b + 8);
}

// The size fields are written through a signed type, so sizes from 2^31 up pass through here:
// 0xFFFFFFFD becomes -3, which writeLE32 stores as the same four bytes.
std::int32_t asSigned(std::uint32_t value) { return static_cast<std::int32_t>(value); }

// A format chunk body: tag, channels, rate, byte rate, block alignment, bits.
void appendFormat(Bytes& bytes, std::int16_t tag, std::int16_t channels, std::int16_t bits) {
  constexpr std::int32_t rate = 44100;
  append16(bytes, tag);
  append16(bytes, channels);
  append32(bytes, rate);
  // For 16-bit mono this is 44100 * 1 * 16 / 8 = 88200 bytes a second, and the alignment below is
  // 2. The multiplication comes before the division, so 24 bits give an alignment of exactly 3.
  append32(bytes, rate * channels * bits / 8);
  append16(bytes, static_cast<std::int16_t>(channels * bits / 8));
  append16(bytes, bits);
}

Bytes canonicalHeader(std::int32_t dataSize) {
  Bytes h;
  append(h, "RIFF");
  // The RIFF size counts everything after its own field: 36 header bytes and the data. The sum is
  // unsigned so that it wraps instead of overflowing: a data size of 0xFFFFFFFF gives 35.
  append32(h, asSigned(36u + static_cast<std::uint32_t>(dataSize)));
  append(h, "WAVEfmt ");
  append32(h, 16);
  appendFormat(h, 1, 1, 16);
  append(h, "data");
  append32(h, dataSize);
  return h;
}

// count Samples of a tone that reaches both ends of the range.
std::vector<std::int16_t> tone(int count) {
  std::vector<std::int16_t> samples(count);
  for (int i = 0; i < count; ++i) {
    // The two sines can add up to 43000, beyond the 16-bit range, so the value must be clamped
    // before the cast, which is undefined for a double out of range. At i = 0 both sines are 0, so
    // tone(1) is a single silent sample.
    const double v = 40000 * std::sin(0.07 * i) + 3000 * std::sin(1.3 * i);
    samples[i] = static_cast<std::int16_t>(std::fmax(-32768, std::fmin(32767, v)));
  }
  return samples;
}

// The declared size is independent of the samples that follow, which lets a header promise more or
// less than the file holds. The overload below states the true size, 1200 bytes for 600 samples.
Bytes wav(const std::vector<std::int16_t>& samples, std::int32_t dataSize) {
  Bytes bytes = canonicalHeader(dataSize);
  for (std::int16_t s : samples) append16(bytes, s);
  return bytes;
}

Bytes wav(const std::vector<std::int16_t>& samples) {
  return wav(samples, static_cast<std::int32_t>(2 * samples.size()));
}

// In the calls here numbers equals how many of the two texts are filled: 0 with both empty, 1 with
// redparam alone, 2 with both. Keep them in step when adding a seed.
Bytes packInput(int numbers, const std::string& redparam, const std::string& factor,
                const Bytes& file) {
  return spq::fuzz::encodePackInput({numbers, redparam, factor, file});
}

// A pack input whose WAV file is built from a recipe (riff_recipe.h): the
// recipe's bytes up to the data, then the samples.
Bytes recipeInput(int numbers, const Bytes& recipe, const std::vector<std::int16_t>& samples) {
  // The final true marks the bytes as a recipe, not a finished WAV file. The samples are then
  // appended low byte first, so -2 becomes FE FF.
  spq::fuzz::PackInput input{numbers, "0.5", "0.25", recipe, true};
  for (const auto s : samples) {
    input.wav.push_back(static_cast<std::uint8_t>(s));
    input.wav.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
  }
  return spq::fuzz::encodePackInput(input);
}

void packSeeds(const fs::path& root) {
  const SeedWriter seeds(root, "pack");
  // With blocks of 512 these counts need 0, 1, 1, 1, 2 and 3 blocks, so both sides of a block's
  // edge are covered. Each count is written with no numbers given and again with the small step
  // 1/64.
  for (int count : {0, 1, 511, 512, 513, 1025}) {
    const std::string n = std::to_string(count);
    seeds.write("samples-" + n, packInput(0, "", "", wav(tone(count))));
    seeds.write("samples-" + n + "-fine", packInput(2, "0", "0.015625", wav(tone(count))));
  }
  const Bytes song = wav(tone(600));
  const struct {
    const char* name;
    int numbers;
    const char* redparam;
    const char* factor;
  } texts[] = {
      {"redparam-only", 1, "3", ""},
      {"coarse", 2, "2", "0.5"},
      {"clamping", 2, "0", "0.0078125"},
      {"negative", 2, "-3", "-2"},
      {"huge-texts", 2, "1e400", "1e-400"},
      {"named-forms", 2, "inf", "nan"},
      {"hexadecimal", 2, "0x10", "0x1p-4"},
      {"leading-blanks", 2, "  +1.5e1xyz", " .5e-1"},
      {"bare-signs", 2, "-", "+."},
      {"dangling-exponent", 2, "1e", "2e+"},
      {"zero-factor", 2, "1", "0"},
      {"tiny-factor", 2, "0", "1e-300"},
      {"subnormal-factor", 2, "0", "4.9e-324"},
      {"huge-factor", 2, "0", "1e308"},
  };
  for (const auto& t : texts)
    seeds.write(std::string("args-") + t.name, packInput(t.numbers, t.redparam, t.factor, song));

  // Headers that are not the canonical 44 bytes: the data still starts at
  // byte 44 and the data size is whatever bytes 40 to 43 hold.
  const std::vector<std::int16_t> body = tone(700);
  // The header is taken by value, so each layout gets its own copy with the 700 samples behind it.
  // These are 1400 bytes, the data size that the layouts below declare.
  auto withBody = [&](Bytes header) {
    for (std::int16_t s : body) append16(header, s);
    return header;
  };
  {
    Bytes h;
    append(h, "RIFF");
    append32(h, 1500);
    append(h, "WAVEfmt ");
    append32(h, 16);
    appendFormat(h, 1, 1, 16);
    append(h, "LIST");
    // The list's 26 bytes are "INFO" and "ISFT" (8), the inner size field (4) and the text (14).
    // The text has 13 characters, and the zero pushed after it makes the 14.
    append32(h, 26);
    append(h, "INFOISFT");
    append32(h, 14);
    append(h, "spq seed text");
    h.push_back(0);
    append(h, "data");
    append32(h, 1400);
    seeds.write("layout-list-before-data", packInput(0, "", "", withBody(h)));
  }
  {
    Bytes h;
    append(h, "RIFF");
    append32(h, 1460);
    append(h, "WAVEfmt ");
    // The extensible format chunk has 40 bytes: the 16 basic ones, a 2-byte extension length and
    // the 22 bytes it announces, namely 2 for the valid bits, 4 for the channel mask and 16 for
    // the GUID. The mask 3 names front left and front right, matching the two channels.
    append32(h, 40);
    appendFormat(h, static_cast<std::int16_t>(0xFFFE), 2, 16);
    append16(h, 22);
    append16(h, 16);
    append32(h, 3);
    // The PCM sub-format's GUID.
    const std::uint8_t pcm[] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    h.insert(h.end(), std::begin(pcm), std::end(pcm));
    append(h, "data");
    append32(h, 1400);
    seeds.write("layout-extensible", packInput(0, "", "", withBody(h)));
  }
  {
    Bytes h;
    append(h, "RIFF");
    append32(h, 1438);
    append(h, "WAVEfmt ");
    // 18 bytes are the basic 16 and an extension length of 0, so the data chunk starts two bytes
    // later than in the canonical header.
    append32(h, 18);
    appendFormat(h, 1, 1, 16);
    append16(h, 0);
    append(h, "data");
    append32(h, 1400);
    seeds.write("layout-format-18", packInput(0, "", "", withBody(h)));
  }
  const struct {
    const char* name;
    std::int16_t tag;
    std::int16_t channels;
    std::int16_t bits;
  } formats[] = {
      {"8-bit", 1, 1, 8}, {"24-bit", 1, 1, 24}, {"float", 3, 1, 32}, {"stereo", 1, 2, 16}};
  // The same 1400 bytes follow each header and are not converted to the format it describes. At 24
  // bits they make 466 whole frames of 3 bytes with 2 bytes left over.
  for (const auto& f : formats) {
    Bytes h;
    append(h, "RIFF");
    append32(h, 36 + 1400);
    append(h, "WAVEfmt ");
    append32(h, 16);
    appendFormat(h, f.tag, f.channels, f.bits);
    append(h, "data");
    append32(h, 1400);
    seeds.write(std::string("layout-") + f.name, packInput(0, "", "", withBody(h)));
  }

  seeds.write("truncated-data", packInput(0, "", "", wav(tone(100), 2050)));
  seeds.write("empty-file", packInput(0, "", "", {}));
  const Bytes header = canonicalHeader(0);
  // Byte 20 is the end of the format chunk's size field: 12 bytes of RIFF header, 4 of chunk name
  // and 4 of size. The file thus announces a format and holds none of it.
  seeds.write("file-of-20-bytes", packInput(0, "", "", Bytes(header.begin(), header.begin() + 20)));
  seeds.write("header-only-1MiB", packInput(0, "", "", canonicalHeader(1 << 20)));
  for (const std::uint32_t size :
       {0u, 1023u, 2049u, 2050u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFDu}) {
    char name[32];
    std::snprintf(name, sizeof name, "data-size-%08X", size);
    seeds.write(name, packInput(0, "", "", wav(tone(64), asSigned(size))));
  }

  // RF64 files whose ds64 sizes and sample count (64 bits) reach the ends of
  // their range, the data chunk after or before the format chunk.
  for (const std::uint64_t size : {std::uint64_t{0}, std::uint64_t{1} << 32, kLargestSigned - 56,
                                   kLargestSigned, kLargestSigned + 1, kLargest64}) {
    // Both chunk orders matter at the edge. With the data chunk first its samples start at byte 56
    // (12 of RIFF header, 36 of ds64 chunk, 8 of chunk header), so a size of 2^63 - 1 - 56 ends
    // exactly at the signed limit; after the format chunk they start at byte 80 and the end passes
    // it.
    for (const bool dataFirst : {false, true}) {
      Bytes h;
      append(h, "RF64");
      // In RF64 a 32-bit size of 0xFFFFFFFF, written here as -1, says that the true size is in the
      // ds64 chunk. That chunk's 28 bytes are three 64-bit values (RIFF size, data size, sample
      // count) and a 32-bit table length of 0.
      append32(h, -1);
      append(h, "WAVEds64");
      append32(h, 28);
      append64(h, size);
      append64(h, size);
      append64(h, size);
      append32(h, 0);
      const auto appendData = [&h] {
        append(h, "data");
        append32(h, -1);
        for (const std::int16_t sample : tone(600)) append16(h, sample);
      };
      if (dataFirst) appendData();
      append(h, "fmt ");
      append32(h, 16);
      appendFormat(h, 1, 1, 16);
      if (!dataFirst) appendData();
      char name[48];
      std::snprintf(name, sizeof name, "rf64-%s-%016llX", dataFirst ? "data-first" : "sizes",
                    static_cast<unsigned long long>(size));
      seeds.write(name, packInput(0, "", "", h));
    }
  }

  // Recipes: chunks before, format variant, channels, rate (2 bytes), chunks
  // between, size mode and k, a chunk after, placeholder RIFF size.
  struct Recipe {
    const char* name;
    Bytes bytes;
  };
  // The entries differ in length because each optional chunk adds three bytes after its count:
  // "canonical" has 10 bytes, "list-between" 13 and "junk-before-odd-chunk-between" 16. The bytes
  // are read by position, so one left out shifts the meaning of all that follow.
  const Recipe recipes[] = {
      {"canonical", {0, 0, 0, 0x3F, 0x1F, 0, 0, 0, 0, 0}},
      {"list-between", {0, 0, 1, 0x3F, 0x1F, 1, 0, 26, 0, 0, 0, 0, 0}},
      {"junk-before-odd-chunk-between", {1, 1, 28, 0, 0, 0, 0x3F, 0x1F, 1, 1, 5, 0, 0, 0, 1, 0}},
      {"extensible-6-channels", {0, 2, 5, 0x7F, 0xBB, 0, 0, 0, 0, 0}},
      {"stream-placeholders", {0, 0, 0, 0x3F, 0x1F, 1, 0, 26, 0, 2, 0, 0, 1}},
      {"sox-stream-size", {0, 0, 0, 0x3F, 0x1F, 0, 3, 0, 0, 0}},
      {"declared-more", {0, 1, 0, 0x3F, 0x1F, 0, 1, 200, 1, 0}},
      {"declared-fewer", {0, 0, 1, 0x3F, 0x1F, 0, 4, 77, 1, 0}},
      {"24-bit", {0, 4, 0, 0x3F, 0x1F, 0, 0, 0, 0, 0}},
      {"float", {0, 6, 0, 0x3F, 0x1F, 0, 0, 0, 0, 0}},
      {"no-format", {0, 9, 0, 0x3F, 0x1F, 0, 0, 0, 0, 0}},
      {"data-first", {0, 10, 0, 0x3F, 0x1F, 0, 0, 0, 0, 0}},
      {"runaway-chunk", {0, 0, 0, 0x3F, 0x1F, 1, 0, 10, 255, 0, 0, 0, 0}},
  };
  for (const Recipe& r : recipes) {
    seeds.write(std::string("recipe-") + r.name, recipeInput(2, r.bytes, tone(1100)));
  }
}

// A packed file: magic, 80-byte name field, factor, WAV header, values.
Bytes packedFile(const std::string& name, double factor, const Bytes& wavHeader,
                 const std::vector<std::int16_t>& values, const std::string& magic = "SPQ ") {
  // With a 4-byte magic and a 44-byte WAV header the values start at byte 136 (4 + 80 + 8 + 44).
  // The cuts and the coded-length arithmetic in unpackSeeds rely on these offsets.
  Bytes bytes;
  append(bytes, magic);
  Bytes field(80, 0);
  // A short name is padded with zeros; one of 80 characters fills the field and leaves no zero to
  // end it, a case that the list of names includes. Longer names are cut.
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 80), field.begin());
  bytes.insert(bytes.end(), field.begin(), field.end());
  appendDouble(bytes, factor);
  bytes.insert(bytes.end(), wavHeader.begin(), wavHeader.end());
  for (std::int16_t v : values) append16(bytes, v);
  return bytes;
}

// Stored values of blocks whose coefficients are small, as a packed file
// made from real audio holds them.
std::vector<std::int16_t> storedBlocks(int blocks) {
  std::vector<std::int16_t> values(static_cast<std::size_t>(blocks) * 1024);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The remainder is made an int before 1000 is taken off, since an unsigned subtraction would
    // wrap. The values run from -1000 to 1000: i = 0 gives -1000, and i = 1 gives 7919 % 2001 -
    // 1000 = 916.
    values[i] = static_cast<std::int16_t>(static_cast<int>((i * 7919) % 2001) - 1000);
  }
  return values;
}

void unpackSeeds(const fs::path& root) {
  const SeedWriter seeds(root, "unpack");
  for (int count : {0, 1, 511, 512, 513, 1025}) {
    // Rounds up to whole blocks: 512 samples need 1 block, 513 need 2, and 0 need none.
    const int blocks = (count + 511) / 512;
    seeds.write("samples-" + std::to_string(count),
                packedFile("song.wav", 1.0 / 64, canonicalHeader(2 * count), storedBlocks(blocks)));
  }
  const Bytes twoBlocks = packedFile("song.wav", 1.0 / 64, canonicalHeader(2000), storedBlocks(2));
  // The cuts fall inside and after the magic (3, 4), after the name (84) and factor (92), and
  // around the header's end (135 to 137). The last, 2183 = 136 + 2047, leaves the first block one
  // byte short.
  for (std::size_t cut : {0, 3, 4, 84, 92, 135, 136, 137, 2183}) {
    seeds.write("cut-at-" + std::to_string(cut), Bytes(twoBlocks.begin(), twoBlocks.begin() + cut));
  }
  seeds.write("bytes-after-last-block", [&] {
    Bytes b = twoBlocks;
    append(b, "trailing bytes that are never read");
    return b;
  }());

  const std::string names[] = {
      "../evil.wav",
      "/tmp/x/evil.wav",
      "sub/dir/ok.wav",
      "C:\\MUSIC\\SONG.WAV",
      "",
      ".",
      "..",
      "a/",
      "a/..",
      "////",
      "\\\\",
      "\x1b[31mred\x07.wav",
      "tab\tnew\nline.wav",
      "\x7f\xff\xfe.wav",
      "packed.SPQ",
      "dir/packed.SPQ",
      std::string(80, 'n'),
      std::string(79, '/') + "x",
  };
  // The seed's name is the index in the list, so a name added in the middle renumbers those after
  // it. The 1100 data bytes are 550 samples and need two blocks; the third stored block lies
  // beyond what the header declares.
  for (std::size_t i = 0; i < std::size(names); ++i) {
    seeds.write("name-" + std::to_string(i),
                packedFile(names[i], 1.0 / 64, canonicalHeader(1100), storedBlocks(3)));
  }

  const struct {
    const char* name;
    double factor;
  } factors[] = {{"nan", kNaN},        {"inf", kInf},       {"minus-inf", -kInf},
                 {"minus-zero", -0.0}, {"zero", 0.0},       {"subnormal", kSubnormal},
                 {"huge", 1e308},      {"negative", -0.25}, {"one", 1.0}};
  for (const auto& f : factors) {
    seeds.write(std::string("factor-") + f.name,
                packedFile("song.wav", f.factor, canonicalHeader(1100), storedBlocks(3)));
  }
  std::vector<std::int16_t> extremes(1024, 0);
  // Index 512 is the imaginary part of coefficient 0, as a block holds 512 real parts and then 512
  // imaginary ones. The encoder target requires that -32768 is never stored, so only a file from
  // elsewhere brings this value to the decoder.
  extremes[0] = 32767;
  extremes[1] = -32768;
  extremes[512] = -32768;
  seeds.write("extreme-values", packedFile("song.wav", 1.0, canonicalHeader(1024), extremes));

  for (const std::uint32_t size :
       {0u, 2049u, 2050u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFDu}) {
    char name[32];
    std::snprintf(name, sizeof name, "data-size-%08X", size);
    seeds.write(name,
                packedFile("song.wav", 1.0 / 64, canonicalHeader(asSigned(size)), storedBlocks(1)));
  }
  seeds.write("small-letter-magic",
              packedFile("song.wav", 1.0, canonicalHeader(1024), storedBlocks(1), "spq "));

  // Coded files whose trailer states packed lengths from none to 2^64 - 1:
  // those that their coded bytes could restore, those just past that, and
  // those near the top, where sums of sizes would overflow.
  const Bytes packed = packedFile("song.wav", 1.0 / 64, canonicalHeader(3000), storedBlocks(2));
  // The file being coded is itself cut short: 3000 data bytes are 1500 samples, or three blocks,
  // and it holds two. Its size is 136 + 2 * 2048 = 4232 bytes.
  spq::spqz::MemorySink sink;
  spq::spqz::CodedEncoder encoder(sink);
  encoder.write(packed);
  encoder.finish();
  const Bytes coded = sink.bytes();
  const std::uint64_t rangeCoded = coded.size() - 6 - 136 - 12;
  // A block costs at least one coded bit, so each coded byte can stand for at most 8 blocks of
  // 2048 bytes; the header and an incomplete block of up to 2047 bytes come on top. Ten coded
  // bytes would allow 136 + 163840 + 2047 = 166023 bytes.
  const std::uint64_t longest = 136 + 8 * 2048 * rangeCoded + 2047;
  for (const std::uint64_t length :
       {std::uint64_t{0}, std::uint64_t{135}, std::uint64_t{136}, std::uint64_t{packed.size()},
        longest, longest + 1, kLargestSigned - 2183, kLargestSigned - 136, kLargestSigned,
        kLargestSigned + 1, kLargest64}) {
    Bytes b = coded;
    // The 12-byte trailer begins with the 64-bit length. Only that field is overwritten, so
    // everything else still belongs to the original 4232 bytes.
    spq::writeLE64(b.data() + b.size() - 12, length);
    char name[48];
    std::snprintf(name, sizeof name, "coded-length-%016llX",
                  static_cast<unsigned long long>(length));
    seeds.write(name, b);
  }
  // Version 2 (segments), plain and marked for the midpoint restore.
  for (const bool midpoint : {false, true}) {
    spq::spqz::MemorySink sink2;
    spq::spqz::CodedEncoder encoder2(sink2, {spq::spqz::kVersion2, midpoint});
    encoder2.write(packed);
    encoder2.finish();
    seeds.write(midpoint ? "coded-version-2-midpoint" : "coded-version-2", sink2.bytes());
  }
  seeds.write("a-wav-file", wav(tone(700)));
}

void quantizeSeeds(const fs::path& root) {
  const SeedWriter seeds(root, "quantize");
  // The quotients range from ordinary ones through values just past the 16-bit limits (32767.5)
  // and the 32-bit ones (3e9) to 1e308 / 1e-308, which overflows to infinity. Zero, negative and
  // non-finite divisors are included.
  const double pairs[][2] = {
      {2.75, 1},  {-2.75, 1},      {0.999, 1},      {40000, 1},      {-40000, 1},
      {3e9, 1},   {-3e9, 1},       {1, 1e-300},     {1, kSubnormal}, {-0.0, 1},
      {1, kNaN},  {kNaN, 1},       {kInf, 1},       {-kInf, 1},      {1, kInf},
      {1, 0},     {0, 0},          {-1, 0},         {5, -2},         {-5, -2},
      {1, -kInf}, {kSubnormal, 1}, {1e308, 1e-308}, {32767.5, 1},    {-32767.5, 1},
  };
  for (std::size_t i = 0; i < std::size(pairs); ++i) {
    Bytes b;
    appendDouble(b, pairs[i][0]);
    appendDouble(b, pairs[i][1]);
    seeds.write("pair-" + std::to_string(i), b);
  }
}

Bytes encodeInput(double redparam, double factor, int count,
                  const std::vector<std::int16_t>& samples) {
  Bytes b;
  appendDouble(b, redparam);
  appendDouble(b, factor);
  // The target reads the count as 1 + value % 512, so one less is stored: 511 comes back as 512,
  // while a stored 512 would come back as 1.
  append16(b, static_cast<std::int16_t>(count - 1));
  for (std::int16_t s : samples) append16(b, s);
  return b;
}

void encodeBlockSeeds(const fs::path& root) {
  const SeedWriter seeds(root, "encode_block");
  // 16384 is half of full scale, so coefficient 0 is 512 * 0.5 = 256. A step of 1/128 turns it
  // into 32768, one past the largest stored value, and the negative block into -32768, which must
  // not be stored. A redparam of 30 sets the threshold to 300, above the 256.
  const std::vector<std::int16_t> constant(512, 16384);
  const std::vector<std::int16_t> negative(512, -16384);
  std::vector<std::int16_t> impulse(512, 0);
  impulse[0] = 32767;
  seeds.write("constant-half", encodeInput(1, 0.5, 512, constant));
  seeds.write("constant-clamped", encodeInput(1, 1.0 / 128, 512, constant));
  seeds.write("negative-clamped", encodeInput(1, 1.0 / 128, 512, negative));
  seeds.write("above-threshold", encodeInput(30, 0.5, 512, constant));
  seeds.write("impulse", encodeInput(0.05, 0.001, 512, impulse));
  seeds.write("impulse-count-1", encodeInput(0.05, 0.001, 1, impulse));
  seeds.write("tone-511", encodeInput(0, 1.0 / 64, 511, tone(512)));
  const double steps[] = {kNaN, kInf, kSubnormal, 0, -1, 1e308};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    seeds.write("step-" + std::to_string(i), encodeInput(0, steps[i], 512, tone(512)));
  }
  // 51.2 gives a threshold of 512, the magnitude that no coefficient reaches, yet below the 513
  // from which the target insists on zeros.
  const double redparams[] = {kNaN, kInf, -kInf, -1, 51.2};
  for (std::size_t i = 0; i < std::size(redparams); ++i) {
    seeds.write("redparam-" + std::to_string(i), encodeInput(redparams[i], 1, 512, tone(512)));
  }
}

Bytes decodeInput(double factor, int count, const std::vector<std::int16_t>& values) {
  Bytes b;
  appendDouble(b, factor);
  append16(b, static_cast<std::int16_t>(count - 1));
  for (std::int16_t v : values) append16(b, v);
  return b;
}

void decodeBlockSeeds(const fs::path& root) {
  const SeedWriter seeds(root, "decode_block");
  auto only = [](int index, std::int16_t value) {
    std::vector<std::int16_t> values(1024, 0);
    values[index] = value;
    return values;
  };
  seeds.write("zeros", decodeInput(1, 512, std::vector<std::int16_t>(1024, 0)));
  // A single 1 in coefficient 0 gives 1/64 / 512 * 32768 = 1, so each sample comes out as exactly
  // 1. With a factor of 1 and the value 32767 the same sum is far above the range and saturates.
  seeds.write("dc-plus-one", decodeInput(1.0 / 64, 512, only(0, 1)));
  seeds.write("dc-minus-one", decodeInput(1.0 / 64, 512, only(0, -1)));
  seeds.write("imaginary-only", decodeInput(1, 512, only(512, 1)));
  seeds.write("dc-max", decodeInput(1, 512, only(0, 32767)));
  seeds.write("dc-min", decodeInput(1, 512, only(0, -32768)));
  seeds.write("count-1", decodeInput(1.0 / 64, 1, only(0, 1)));
  seeds.write("stored-blocks", decodeInput(1.0 / 64, 300, storedBlocks(1)));
  // 1e6 is the largest factor for which the target still compares samples with the direct sum;
  // 1e308 and -1e308 lie beyond it.
  const double factors[] = {kNaN, kInf, -kInf, -0.0, kSubnormal, 1e308, -1e308, 1e6};
  for (std::size_t i = 0; i < std::size(factors); ++i) {
    seeds.write("factor-" + std::to_string(i), decodeInput(factors[i], 512, storedBlocks(1)));
  }
}

void transformSeeds(const fs::path& root) {
  const SeedWriter seeds(root, "transform");
  auto values = [](auto f) {
    Bytes b;
    for (int n = 0; n < 512; ++n) appendDouble(b, f(n));
    return b;
  };
  seeds.write("zeros", values([](int) { return 0.0; }));
  seeds.write("impulse-at-1", values([](int n) { return n == 1 ? 1.0 : 0.0; }));
  seeds.write("constant", values([](int) { return 0.5; }));
  seeds.write("sine", values([](int n) { return std::sin(2 * 3.141592653589793 * 5 * n / 512); }));
  seeds.write("alternating-extremes",
              values([](int n) { return n % 2 ? -1.0 : std::nextafter(1.0, 0.0); }));
  Bytes noise =
      values([](int n) { return static_cast<double>((n * 7919) % 2001 - 1000) / 1000.5; });
  // The seven 16-bit numbers follow the 512 doubles, so they start at byte 4096.
  for (std::int16_t m : {3, 17, 128, 255, 257, 384, 509}) append16(noise, m);
  seeds.write("noise-with-bins", noise);
  seeds.write("subnormals", values([](int n) { return n * kSubnormal; }));
}

// What to run, threshold and step, then 2 x 512 doubles.
void vectorPathsSeeds(const fs::path& root) {
  const SeedWriter seeds(root, "vector_paths");
  auto input = [](std::uint8_t what, double threshold, double step, auto f) {
    Bytes b{what};
    appendDouble(b, threshold);
    appendDouble(b, step);
    for (int n = 0; n < 1024; ++n) appendDouble(b, f(n));
    return b;
  };
  // Dividing by 1000.5 instead of 1000 keeps each value strictly between -1 and 1.
  const auto noise = [](int n) { return static_cast<double>((n * 7919) % 2001 - 1000) / 1000.5; };
  seeds.write("noise-forward", input(0, 20, 0.5, noise));
  seeds.write("noise-inverse", input(1, 0, 0.015625, noise));
  seeds.write("noise-size-8", input(2, 0.1, 0.001, noise));
  seeds.write("noise-size-64", input(4, 1, 1, noise));
  seeds.write("noise-size-1024", input(6, 1, 1, noise));
  seeds.write("few-bits", input(0, 0, 0.125, [](int n) { return ((n * 37) % 17 - 8) * 0.25; }));
  seeds.write("huge", input(0, 1e300, 1e-300, [&](int n) { return noise(n) * 1e300; }));
  seeds.write("subnormals", input(1, kSubnormal, kSubnormal, [](int n) { return n * kSubnormal; }));
  // Each seventh value is infinite, 147 of the 1024, and the threshold is not a number.
  seeds.write("damaged", input(1, kNaN, kInf, [&](int n) { return n % 7 ? noise(n) : kInf; }));
}

}  // namespace

// Each call fills a directory of its own and uses no clock or random source, so the order is free
// and a second run writes the same seeds.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "make_fuzz_seeds DIR\n";
    return 1;
  }
  const fs::path root = argv[1];
  packSeeds(root);
  unpackSeeds(root);
  quantizeSeeds(root);
  encodeBlockSeeds(root);
  decodeBlockSeeds(root);
  transformSeeds(root);
  vectorPathsSeeds(root);
  return 0;
}
