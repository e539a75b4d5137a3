// WAV files as everyday tools write them (tests/fixtures/wav/, README there),
// and layouts built byte by byte, through the built spqpack and spqunpack.
//
// An accepted file must pack exactly as the canonical file of the same
// samples does and restore to a WAV file that a reader of its own (below,
// and soxi where it is installed) opens with the right channels, rate and
// frame count. A refused one must leave nothing behind. No file of a few
// kilobytes may make either program write more than a few kilobytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "codec/le_bytes.h"
#include "fifo_holding.h"
#include "file_bytes.h"
#include "riff_image.h"
#include "run_program.h"
#include "temp_dir.h"
#include "wav_image.h"

namespace spq {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::RiffImage;

const std::string kArguments[] = {"in.wav", "0.5", "0.25"};

Bytes fixture(const std::string& name) {
  return test::readFile(std::string(SPQ_WAV_FIXTURES) + "/" + name);
}

// This test's own reading of a RIFF (or RF64) WAVE file: the first format chunk, and
// the data chunk's bytes that the file holds.
struct ParsedWav {
  bool valid = false;
  Bytes format;  // the format chunk's body
  std::uint32_t declared = 0;
  Bytes data;
  std::uint16_t field(int at) const { return static_cast<std::uint16_t>(readLE16(&format[at])); }
  std::uint16_t channels() const { return field(2); }
  std::uint32_t rate() const { return static_cast<std::uint32_t>(readLE32(&format[4])); }
};

ParsedWav parseWav(const Bytes& file) {
  ParsedWav wav;
  if (file.size() < 12 ||
      (!std::equal(file.begin(), file.begin() + 4, "RIFF") &&
       !std::equal(file.begin(), file.begin() + 4, "RF64")) ||
      !std::equal(file.begin() + 8, file.begin() + 12, "WAVE")) {
    return wav;
  }
  std::size_t at = 12;
  while (at + 8 <= file.size()) {
    const std::string id(file.begin() + at, file.begin() + at + 4);
    const auto size = static_cast<std::uint32_t>(readLE32(&file[at + 4]));
    const std::size_t body = at + 8;
    const std::size_t held = std::min<std::size_t>(size, file.size() - body);
    if (id == "fmt " && wav.format.empty()) {
      wav.format.assign(file.begin() + body, file.begin() + body + held);
    }
    if (id == "data") {
      wav.declared = size;
      wav.data.assign(file.begin() + body, file.begin() + body + held);
      wav.valid = wav.format.size() >= 16;
      return wav;
    }
    at = body + size + size % 2;
  }
  return wav;
}

// The canonical WAV file of the same format and samples: what a non-canonical
// file must pack as.
Bytes canonicalEquivalent(const ParsedWav& wav) {
  Bytes format(wav.format.begin(), wav.format.begin() + 16);
  writeLE16(&format[0], 1);
  Bytes data = wav.data;
  data.resize(data.size() / 2 * 2);
  return RiffImage().chunk("fmt ", format).chunk("data", data).build();
}

std::string notCanonical(const std::string& name) {
  return "warning: " + name +
         " is not laid out as a canonical 44-byte WAV header; only its audio is kept, and its "
         "header is stored in canonical form\n";
}
std::string packShort(const std::string& name, std::uint64_t declared, std::int64_t held) {
  return "warning: " + name + " declares " + std::to_string(declared) +
         " bytes of audio but holds " + std::to_string(held) + "; " + std::to_string(held / 2 * 2) +
         " were packed and the stored header says so\n";
}

// soxi's answer to "soxi -OPTION file", or none when soxi is not installed.
std::optional<std::string> soxi(const std::string& option, const std::string& path) {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    const std::string program = std::string(dir) + "/soxi";
    if (access(program.c_str(), X_OK) != 0) continue;
    const test::ProgramResult result = test::runProgram(program, {option, path});
    EXPECT_EQ(result.status, 0) << "soxi " << option << " " << path << ": " << result.err;
    return result.out.substr(0, result.out.find('\n'));
  }
  return std::nullopt;
}

struct Accepted {
  std::string what;
  Bytes file;
  std::function<std::string(const std::string&)> err;  // of the shown input name
  int channels, rate, frames;
  // The canonical file it must pack as, when parseWav cannot find it.
  std::optional<Bytes> canonical = std::nullopt;
};

TEST(WavInput, AcceptedFilesPackTheirSamplesAsTheCanonicalFileAndRestoreToValidWavFiles) {
  const Bytes mono = test::formatBody(1, 1, 8000, 16);
  const Bytes audio = test::sampleBytes(std::vector<std::int16_t>(700, 1234));
  Bytes fmt18 = mono;
  fmt18.insert(fmt18.end(), {0, 0});
  const auto none = [](const std::string&) { return std::string(); };
  const Bytes monoFile = RiffImage().chunk("fmt ", mono).chunk("data", audio).build();
  const std::vector<Accepted> cases = {
      {"ffmpeg's default output: a LIST chunk before the data", fixture("ffmpeg_list.wav"),
       notCanonical, 1, 8000, 2000},
      {"ffmpeg to a pipe: sizes 0xFFFFFFFF", fixture("ffmpeg_pipe.wav"),
       [](const std::string& n) { return notCanonical(n) + packShort(n, 0xFFFFFFFF, 4000); }, 1,
       8000, 2000},
      {"sox to a pipe: canonical, data size 0x7FFFF000", fixture("sox_pipe.wav"),
       [](const std::string& n) { return packShort(n, 0x7FFFF000, 4000); }, 1, 8000, 2000},
      {"3 channels, WAVE_FORMAT_EXTENSIBLE", fixture("extensible_3ch.wav"), notCanonical, 3, 8000,
       800},
      {"a JUNK chunk before the format chunk", fixture("ffmpeg_junk.wav"), notCanonical, 1, 8000,
       800},
      {"RF64 with its sizes in ds64 (ffmpeg)", fixture("ffmpeg_rf64.wav"), notCanonical, 1, 8000,
       2000},
      {"an odd-sized chunk and its pad byte",
       RiffImage().chunk("fmt ", mono).chunk("note", Bytes(5, 'n')).chunk("data", audio).build(),
       notCanonical, 1, 8000, 700},
      {"an 18-byte format chunk, a chunk after the data",
       RiffImage().chunk("fmt ", fmt18).chunk("data", audio).chunk("id3 ", Bytes(30, 1)).build(),
       notCanonical, 1, 8000, 700},
      {"an odd-sized chunk whose writer left out the pad byte",
       RiffImage()
           .chunk("fmt ", mono)
           .raw({'n', 'o', 't', 'e', 5, 0, 0, 0, 'n', 'n', 'n', 'n', 'n'})
           .chunk("data", audio)
           .build(),
       notCanonical, 1, 8000, 700, monoFile},
      {"a data chunk before the format chunk",
       RiffImage().chunk("data", audio).chunk("fmt ", mono).chunk("LIST", Bytes(4, 'l')).build(),
       notCanonical, 1, 8000, 700, monoFile},
      {"flac -d of a 12-bit FLAC file: extensible, 12 valid bits", fixture("flac_12bit.wav"),
       notCanonical, 1, 8000, 800},
      {"extensible, 12 valid bits in each 16-bit sample",
       RiffImage()
           .chunk("fmt ", test::extensibleFormatBody(2, 8000, 16, 12))
           .chunk("data", audio)
           .build(),
       notCanonical, 2, 8000, 350},
      {"canonical stereo 22.05 kHz",
       RiffImage().chunk("fmt ", test::formatBody(1, 2, 22050, 16)).chunk("data", audio).build(),
       none, 2, 22050, 350},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.what);
    const ParsedWav parsed = parseWav(c.file);
    ASSERT_TRUE(parsed.valid || c.canonical);
    const Bytes equivalent = c.canonical ? *c.canonical : canonicalEquivalent(parsed);

    test::TempDir dir;
    fs::create_directory(dir.path() / "canonical");
    test::writeFile(dir.file("in.wav"), c.file);
    test::writeFile(dir.file("canonical/in.wav"), equivalent);
    const std::vector<std::string> arguments(std::begin(kArguments), std::end(kArguments));
    const test::ProgramResult pack = test::runProgram(test::kSpqpack, arguments, {dir.path()});
    const test::ProgramResult reference =
        test::runProgram(test::kSpqpack, arguments, {(dir.path() / "canonical").string()});
    EXPECT_EQ(pack.status, 0);
    EXPECT_EQ(pack.err, c.err("in.wav"));
    EXPECT_EQ(pack.out, reference.out);
    EXPECT_EQ(reference.err, "");
    const Bytes packedFile = test::readFile(dir.file("in.SPQ"));
    EXPECT_TRUE(packedFile == test::readFile(dir.file("canonical/in.SPQ")))
        << "not packed as the canonical file of the same samples";
    ASSERT_GE(packedFile.size(), 136u);
    EXPECT_TRUE(std::equal(equivalent.begin(), equivalent.begin() + 44, packedFile.begin() + 92))
        << "the stored header is not the canonical one";

    fs::rename(dir.file("in.wav"), dir.file("original.wav"));
    const test::ProgramResult unpack = test::runProgram(test::kSpqunpack, {"in.SPQ"}, {dir.path()});
    EXPECT_EQ(unpack.status, 0);
    EXPECT_EQ(unpack.err, "");
    EXPECT_EQ(unpack.out.substr(0, unpack.out.find('\n')),
              "size = " + std::to_string(c.frames * c.channels));
    const Bytes restoredFile = test::readFile(dir.file("in.wav"));
    const ParsedWav restored = parseWav(restoredFile);
    ASSERT_TRUE(restored.valid);
    EXPECT_EQ(restoredFile.size(), 44u + restored.declared) << "not one canonical 16-bit file";
    EXPECT_EQ(static_cast<std::uint32_t>(readLE32(&restoredFile[4])), 36u + restored.declared);
    EXPECT_EQ(restored.field(0), 1);
    EXPECT_EQ(restored.field(14), 16);
    EXPECT_EQ(restored.channels(), c.channels);
    EXPECT_EQ(restored.rate(), static_cast<std::uint32_t>(c.rate));
    EXPECT_EQ(restored.data.size(), static_cast<std::size_t>(2 * c.channels * c.frames));
    if (const auto frames = soxi("-s", dir.file("in.wav"))) {
      EXPECT_EQ(*frames, std::to_string(c.frames));
      EXPECT_EQ(soxi("-c", dir.file("in.wav")), std::to_string(c.channels));
      EXPECT_EQ(soxi("-r", dir.file("in.wav")), std::to_string(c.rate));
    }
  }
}

// Each refusal: its first line, then what was found and what to run.
TEST(WavInput, FilesThatAreNot16BitPcmWavAreRefusedWithWhatTheyHoldAndNothingIsCreated) {
  struct Case {
    std::string what;
    Bytes file;
    std::string detail;  // the second line, without its two blanks
    std::string input = "in.wav";
    std::string shownInput = "";  // as the first line shows input, when not as it is
  };
  const Bytes audio = test::sampleBytes({1, 2, 3, 4});
  const auto withFormat = [&](const Bytes& body) {
    return RiffImage().chunk("fmt ", body).chunk("data", audio).build();
  };
  const auto tagged = [&](std::uint16_t tag, std::uint16_t bits) {
    return withFormat(test::formatBody(tag, 1, 8000, bits));
  };
  // A recorder that never came back to its sizes: data size 0, the RIFF size
  // ending where the audio begins.
  const auto crashed = [&](std::uint16_t bits) {
    return RiffImage()
        .chunk("fmt ", test::formatBody(1, 1, 8000, bits))
        .chunk("data", audio, 0)
        .build(36);
  };
  const std::string sox = "; convert it with: sox in.wav -b 16 -e signed-integer in-16bit.wav";
  const std::string ffmpeg = "; convert it with: ffmpeg -i in.wav -c:a pcm_s16le in-16bit.wav";
  Bytes wave = withFormat(test::formatBody(1, 1, 8000, 16));
  std::copy_n("AVI ", 4, wave.begin() + 8);
  Bytes unknownGuid = test::extensibleFormatBody(2, 8000, 16, 16);
  unknownGuid[24 + 15] = 0x70;
  const std::vector<Case> notPcm = {
      {"8-bit (sox)", fixture("sox_8bit.wav"), "it holds 8-bit unsigned integer PCM" + sox},
      {"24-bit (sox, extensible)", fixture("sox_24bit.wav"), "it holds 24-bit integer PCM" + sox},
      {"32-bit integer", tagged(1, 32), "it holds 32-bit integer PCM" + sox},
      {"32-bit float (sox)", fixture("sox_float.wav"), "it holds 32-bit floating-point PCM" + sox},
      {"64-bit float", tagged(3, 64), "it holds 64-bit floating-point PCM" + sox},
      {"A-law", tagged(6, 8), "it holds A-law audio" + sox},
      // sox takes the data size of 0 that a recorder left, and would write
      // an empty file, unless told to read to the end.
      {"a crashed 24-bit recording", crashed(24),
       "it holds 24-bit integer PCM; convert it with: sox --ignore-length in.wav -b 16 -e "
       "signed-integer in-16bit.wav"},
      {"mu-law", tagged(7, 8), "it holds mu-law audio" + sox},
      {"Microsoft ADPCM", tagged(2, 4), "it holds Microsoft ADPCM audio" + sox},
      {"IMA ADPCM", tagged(0x11, 4), "it holds IMA ADPCM audio" + sox},
      {"MP3 in a WAV file (ffmpeg)", fixture("mp3_in_wav.wav"),
       "it holds MP3 audio (MPEG layer 3)" + ffmpeg},
      {"an unknown format tag", tagged(0x2000, 16), "it holds audio of format tag 0x2000" + ffmpeg},
      {"extensible, float sub-format", withFormat(test::extensibleFormatBody(2, 8000, 32, 32, 3)),
       "it holds 32-bit floating-point PCM" + sox},
      // sox reads whole bytes only.
      {"20-bit integer", tagged(1, 20), "it holds 20-bit integer PCM" + ffmpeg},
      // Neither tool can tell which width is wrong.
      {"extensible, 20 valid bits in 16", withFormat(test::extensibleFormatBody(2, 8000, 16, 20)),
       "it holds 16-bit samples that claim 20 valid bits"},
      {"extensible, a sub-format of no format tag", withFormat(unknownGuid),
       "it holds WAVE_FORMAT_EXTENSIBLE audio of sub-format "
       "{00000001-0000-0010-8000-00AA00389B70}" +
           ffmpeg},
      {"extensible tag in a 16-byte format chunk", tagged(0xFFFE, 16),
       "it holds a WAVE_FORMAT_EXTENSIBLE format chunk of only 16 bytes, without the sub-format "
       "that tells what the samples are"},
      {"a name to quote", tagged(3, 32),
       "it holds 32-bit floating-point PCM; convert it with: sox './-it'\\''s.wav' -b 16 -e "
       "signed-integer './-it'\\''s-16bit.wav'",
       "-it's.wav"},
      {"a name with a control byte", tagged(3, 32),
       "it holds 32-bit floating-point PCM; convert it with: sox $'a\\033b.wav' -b 16 -e "
       "signed-integer $'a\\033b-16bit.wav'",
       "a\033b.wav", "a\\033b.wav"},
      // A terminal takes U+009B for ESC [; a name of other UTF-8 keeps its
      // characters.
      {"a name with a C1 control", tagged(3, 32),
       "it holds 32-bit floating-point PCM; convert it with: sox $'a\\302\\233b.wav' -b 16 -e "
       "signed-integer $'a\\302\\233b-16bit.wav'",
       "a\u009bb.wav", "a\\302\\233b.wav"},
      {"a name of Latin-1 bytes", tagged(3, 32),
       "it holds 32-bit floating-point PCM; convert it with: sox $'\\351t\\351.wav' -b 16 -e "
       "signed-integer $'\\351t\\351-16bit.wav'",
       "\xe9t\xe9.wav", "\\351t\\351.wav"},
      {"a name in UTF-8", tagged(3, 32),
       "it holds 32-bit floating-point PCM; convert it with: sox '\u00e9t\u00e9.wav' -b 16 -e "
       "signed-integer '\u00e9t\u00e9-16bit.wav'",
       "\u00e9t\u00e9.wav"},
  };
  const std::vector<Case> notWav = {
      {"empty", Bytes{}, "it is empty"},
      {"shorter than a header",
       [] {
         Bytes b = test::wavHeader(1000);
         b.resize(30);
         return b;
       }(),
       "it holds only 30 bytes; a WAV file holds at least 44"},
      {"a FLAC file named .wav (sox)", fixture("flac_renamed.wav"),
       "it begins with \"fLaC\", not \"RIFF\": it is a FLAC file" + ffmpeg},
      {"an MP3 file named .wav (ffmpeg)", fixture("mp3_renamed.wav"),
       "it begins with \"ID3\\004\", not \"RIFF\": it is an MP3 file" + ffmpeg},
      {"an Ogg file named .wav (ffmpeg)", fixture("ogg_renamed.wav"),
       "it begins with \"OggS\", not \"RIFF\": it is an Ogg file" + ffmpeg},
      {"text", Bytes(100, 'a'), "it begins with \"aaaa\", not \"RIFF\""},
      {"bytes to escape", Bytes{27, '[', '2', 'J', 0, 0},
       "it begins with \"\\033[2J\", not \"RIFF\""},
      {"an MPEG audio frame, of bytes that are no text",
       Bytes{0xFF, 0xFB, 0x90, 'D', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "it begins with \"\\377\\373\\220D\", not \"RIFF\": it is an MP3 file" + ffmpeg},
      // Binary bytes, not UTF-8; 0x9B is a control code to some terminals.
      {"bytes of 0x80 and more", Bytes{0x9B, '2', 'J', 0xE9, 0, 0},
       "it begins with \"\\2332J\\351\", not \"RIFF\""},
      {"a Sony Wave64 file (libsndfile)", fixture("sndfile_w64.wav"),
       "it begins with \"riff\", not \"RIFF\": it is a Sony Wave64 file" + ffmpeg},
      {"an AIFF file (libsndfile)", fixture("sndfile_aiff.wav"),
       "it begins with \"FORM\", not \"RIFF\": it is an AIFF file" + ffmpeg},
      {"an IFF file of another form (libsndfile's 16SV)", fixture("sndfile_16sv.wav"),
       "it begins with \"FORM\", not \"RIFF\": it is an IFF file of form \"16SV\"" + ffmpeg},
      {"not WAVE", wave, "it is a RIFF file of form \"AVI \", not \"WAVE\""},
      {"no format chunk", RiffImage().chunk("JUNK", Bytes(16, 0)).chunk("data", audio).build(),
       "it ends before any \"fmt \" chunk"},
      {"a data chunk before the format chunk, claiming more than the file holds",
       RiffImage()
           .chunk("data", audio, 1000)
           .chunk("fmt ", test::formatBody(1, 1, 8000, 16))
           .build(),
       "its \"data\" chunk comes before any \"fmt \" chunk and runs to the end of the file"},
      {"no data chunk",
       RiffImage().chunk("fmt ", test::formatBody(1, 1, 8000, 16)).chunk("LIST", audio).build(),
       "it ends before any \"data\" chunk"},
      {"a format chunk of 14 bytes",
       RiffImage()
           .chunk("fmt ", Bytes(14, 0))
           .chunk("data", audio)
           .chunk("pad ", Bytes(8, 0))
           .build(),
       "its \"fmt \" chunk declares 14 bytes, fewer than the 16 of a format"},
      {"a chunk that runs past the end",
       RiffImage()
           .chunk("fmt ", test::formatBody(1, 1, 8000, 16))
           .chunk("LIST", Bytes(4, 'l'), 0xFFFFFFF0)
           .chunk("data", audio)
           .build(),
       "its \"LIST\" chunk at byte 36 declares 4294967280 bytes, past the end of the file, "
       "before any \"data\" chunk"},
      {"RF64 without ds64",
       [&] {
         Bytes b = tagged(1, 16);
         std::copy_n("RF64", 4, b.begin());
         return b;
       }(),
       "it begins with \"RF64\" but not with a \"ds64\" chunk of its sizes"},
  };
  for (const auto& [kinds, first] :
       {std::pair{&notPcm, "not 16-bit PCM: "}, std::pair{&notWav, "not a WAV file: "}}) {
    for (const Case& c : *kinds) {
      SCOPED_TRACE(c.what);
      test::TempDir dir;
      test::writeFile(dir.file(c.input), c.file);
      const test::ProgramResult result =
          test::runProgram(test::kSpqpack, {"--", c.input}, {dir.path()});
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "");
      const std::string shown = c.shownInput.empty() ? c.input : c.shownInput;
      EXPECT_EQ(result.err, first + shown + "\n  " + c.detail + "\n");
      std::set<std::string> names;
      for (const auto& entry : fs::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
      EXPECT_EQ(names, std::set<std::string>{c.input});
      EXPECT_EQ(test::readFile(dir.file(c.input)), c.file);
    }
  }

  // A stream, standard input or a FIFO by name, is gone once read, so no
  // command could read it again: the suggestion is a stage to put in the pipe
  // before spqpack, which reads and writes a stream.
  const std::vector<Case> fromStdin = {
      {"A-law", tagged(6, 8),
       "it holds A-law audio; convert it in the pipe, before spqpack, with: sox -t wav - -b 16 "
       "-e signed-integer -t wav -"},
      {"a crashed 24-bit recording", crashed(24),
       "it holds 24-bit integer PCM; convert it in the pipe, before spqpack, with: sox "
       "--ignore-length -t wav - -b 16 -e signed-integer -t wav -"},
      {"MP3 in a WAV file (ffmpeg)", fixture("mp3_in_wav.wav"),
       "it holds MP3 audio (MPEG layer 3); convert it in the pipe, before spqpack, with: "
       "ffmpeg -i - -c:a pcm_s16le -f wav -"},
      {"a FLAC file (sox)", fixture("flac_renamed.wav"),
       "it begins with \"fLaC\", not \"RIFF\": it is a FLAC file; convert it in the pipe, "
       "before spqpack, with: ffmpeg -i - -c:a pcm_s16le -f wav -"},
      // A file is walked on for the format chunk; a stream cannot come back.
      {"a data chunk before the format chunk",
       RiffImage().chunk("data", audio).chunk("fmt ", test::formatBody(1, 1, 8000, 16)).build(),
       "its \"data\" chunk comes before any \"fmt \" chunk, and a stream cannot come back to "
       "it: save it to a file and pack that"},
  };
  for (const Case& c : fromStdin) {
    for (const bool named : {false, true}) {
      SCOPED_TRACE((named ? "a FIFO: " : "standard input: ") + c.what);
      test::TempDir dir;
      const test::FifoHolding fifo(dir.file("stream"), c.file);
      test::RunOptions options{dir.path()};
      if (!named) options.stdinFile = dir.file("stream");
      const test::ProgramResult result =
          test::runProgram(test::kSpqpack, {"-o", "x.SPQ", named ? "stream" : "-"}, options);
      EXPECT_EQ(result.status, 1);
      const std::string first =
          c.detail.starts_with("it holds") ? "not 16-bit PCM: " : "not a WAV file: ";
      EXPECT_EQ(result.err,
                first + (named ? "stream" : "standard input") + "\n  " + c.detail + "\n");
      EXPECT_FALSE(fs::exists(dir.file("x.SPQ")));
    }
  }

  // A device's size of 0 is no length: /dev/zero is not empty.
  {
    test::TempDir dir;
    const test::ProgramResult zeros =
        test::runProgram(test::kSpqpack, {"-o", "x.SPQ", "/dev/zero"}, {dir.path()});
    EXPECT_EQ(zeros.status, 1);
    EXPECT_EQ(
        zeros.err,
        "not a WAV file: /dev/zero\n  it begins with \"\\000\\000\\000\\000\", not \"RIFF\"\n");
    EXPECT_FALSE(fs::exists(dir.file("x.SPQ")));
  }

  // The check that the output would not overwrite the input comes first.
  test::TempDir dir;
  test::writeFile(dir.file("x.SPQ"), fixture("sox_float.wav"));
  const test::ProgramResult result = test::runProgram(test::kSpqpack, {"x.SPQ"}, {dir.path()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "output would overwrite the input: x.SPQ\n");
}

// An RF64 file: "RF64", 0xFFFFFFFF, "WAVE", a ds64 chunk whose data size is
// dataSize, then a format chunk (16-bit mono 8 kHz unless given) and a data
// chunk of audio whose own size is 0xFFFFFFFF.
Bytes rf64Image(std::uint64_t dataSize, const Bytes& audio,
                const Bytes& format = test::formatBody(1, 1, 8000, 16)) {
  Bytes ds64(28, 0);
  writeLE64(&ds64[0], dataSize + 36 + 36);
  writeLE64(&ds64[8], dataSize);
  writeLE64(&ds64[16], dataSize / 2);
  Bytes file = RiffImage()
                   .chunk("ds64", ds64)
                   .chunk("fmt ", format)
                   .chunk("data", audio, 0xFFFFFFFF)
                   .build(0xFFFFFFFF);
  std::copy_n("RF64", 4, file.begin());
  return file;
}

// A ds64 data size is unsigned and may use all 64 bits: the warning shows it
// as the file states it.
TEST(WavInput, Rf64DataSizesOfSixtyFourBitsAreWarnedOfAsStated) {
  const Bytes audio = test::sampleBytes(std::vector<std::int16_t>(1000, 5));
  for (const std::uint64_t declared :
       {std::uint64_t{1} << 63, std::uint64_t{0xFFFFFFFFFFFFFFFE}, std::uint64_t(-1)}) {
    SCOPED_TRACE(declared);
    test::TempDir dir;
    test::writeFile(dir.file("in.wav"), rf64Image(declared, audio));
    const test::ProgramResult result = test::runProgram(test::kSpqpack, {"in.wav"}, {dir.path()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, notCanonical("in.wav") + packShort("in.wav", declared, 2000));
  }
}

// A recorder that never finalised its header leaves a data size of 0 (and a
// RIFF size that ends at or before the data) with the audio after it: all
// whole frames to the end of the file are packed, as from a placeholder
// size. An empty data chunk that the RIFF size shows to be followed by other
// chunks stays empty.
TEST(WavInput, ACrashedRecordingIsPackedToTheEndOfTheFile) {
  std::vector<std::int16_t> samples(2001);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(9 * i);
  const Bytes mono = test::formatBody(1, 1, 8000, 16);
  const Bytes stereo = test::formatBody(1, 2, 8000, 16);
  const Bytes audio = test::sampleBytes(samples);  // 4002 bytes
  const Bytes frames = Bytes(audio.begin(), audio.end() - 2);
  struct Case {
    std::string what;
    Bytes file;
    Bytes packedAs;  // the canonical file that packs to the same bytes
    std::string err;
  };
  const auto canonical = [](const Bytes& format, const Bytes& data) {
    return RiffImage().chunk("fmt ", format).chunk("data", data).build();
  };
  const auto crashed = [&](std::uint32_t riffSize, const Bytes& format) {
    return RiffImage()
        .chunk("fmt ", format)
        .raw({'d', 'a', 't', 'a', 0, 0, 0, 0})
        .raw(audio)
        .build(riffSize);
  };
  const auto warned = [](std::int64_t held, std::int64_t packed) {
    return "warning: in.wav declares 0 bytes of audio but holds " + std::to_string(held) + "; " +
           std::to_string(packed) + " were packed and the stored header says so\n";
  };
  Bytes withList = RiffImage()
                       .chunk("fmt ", mono)
                       .chunk("LIST", Bytes(26, 'l'))
                       .raw({'d', 'a', 't', 'a', 0, 0, 0, 0})
                       .raw(audio)
                       .build(70);
  const Bytes emptyThenList =
      RiffImage().chunk("fmt ", mono).chunk("data", {}).chunk("LIST", audio).build();
  const std::vector<Case> cases = {
      {"RIFF size 36, data size 0", crashed(36, mono), canonical(mono, audio), warned(4002, 4002)},
      {"RIFF size 0", crashed(0, mono), canonical(mono, audio), warned(4002, 4002)},
      {"stereo, a partial last frame", crashed(36, stereo), canonical(stereo, frames),
       warned(4002, 4000)},
      {"a LIST chunk before the data", withList, canonical(mono, audio),
       notCanonical("in.wav") + warned(4002, 4002)},
      {"an empty data chunk, the RIFF size covering a LIST after it", emptyThenList,
       Bytes(emptyThenList.begin(), emptyThenList.begin() + 44), ""},
      {"an empty canonical file", canonical(mono, {}), canonical(mono, {}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    fs::create_directory(dir.path() / "canonical");
    test::writeFile(dir.file("in.wav"), c.file);
    test::writeFile(dir.file("canonical/in.wav"), c.packedAs);
    const test::ProgramResult pack = test::runProgram(test::kSpqpack, {"in.wav"}, {dir.path()});
    const test::ProgramResult reference =
        test::runProgram(test::kSpqpack, {"in.wav"}, {(dir.path() / "canonical").string()});
    EXPECT_EQ(pack.status, 0);
    EXPECT_EQ(pack.err, c.err);
    EXPECT_EQ(pack.out, reference.out);
    EXPECT_EQ(reference.err, "");
    EXPECT_TRUE(test::readFile(dir.file("in.SPQ")) == test::readFile(dir.file("canonical/in.SPQ")))
        << "not packed as the canonical file of the whole frames that follow";
  }
}

// RF64 sizes beyond what the file holds are warned of, as a RIFF file's
// are; audio held beyond what a packed file can state (0xFFFFFFFF bytes) is
// refused before anything is created. The large files are sparse.
TEST(WavInput, Rf64AndCrashedRecordingsBeyondFourGibibytesAreTooLongForAPackedFile) {
  const Bytes audio = test::sampleBytes(std::vector<std::int16_t>(2000, 77));
  constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;
  test::TempDir dir;
  test::writeFile(dir.file("claims.wav"), rf64Image(kFourGiB, audio));
  test::writeFile(dir.file("plain.wav"), test::wavImage(std::vector<std::int16_t>(2000, 77)));
  const test::ProgramResult claims = test::runProgram(test::kSpqpack, {"claims.wav"}, {dir.path()});
  EXPECT_EQ(claims.status, 0);
  EXPECT_EQ(claims.out, "****\n");
  EXPECT_EQ(claims.err, notCanonical("claims.wav") + packShort("claims.wav", kFourGiB, 4000));
  const Bytes packed = test::readFile(dir.file("claims.SPQ"));
  ASSERT_EQ(packed.size(), 136u + 4 * 2048);
  const Bytes canonical =
      RiffImage().chunk("fmt ", test::formatBody(1, 1, 8000, 16)).chunk("data", audio).build();
  EXPECT_EQ(Bytes(packed.begin() + 92, packed.begin() + 136),
            Bytes(canonical.begin(), canonical.begin() + 44));

  struct Case {
    std::string what;
    Bytes start;
    std::uint64_t held;      // bytes of audio, after the start's
    std::string soxOptions;  // before the input in the split command
  };
  const std::vector<Case> cases = {
      {"RF64, ds64 and file 4 GiB + 4", rf64Image(kFourGiB + 4, {}), kFourGiB + 4, ""},
      {"a crashed recording of 4 GiB",
       [] {
         Bytes b = test::wavHeader(0);
         writeLE32(&b[4], 36);
         return b;
       }(),
       kFourGiB, "--ignore-length "},
      // ffmpeg's output to a pipe, saved to a file: 0xFFFFFFFF in both sizes.
      {"a WAV stream of 4 GiB saved to a file",
       [] {
         Bytes b = test::wavHeader(-1);
         writeLE32(&b[4], -1);
         return b;
       }(),
       kFourGiB, "--ignore-length "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir big;
    test::writeFile(big.file("in.wav"), c.start);
    fs::resize_file(big.file("in.wav"), c.start.size() + c.held);
    // The same file as standard input: split as it comes through the pipe.
    test::RunOptions fromStdin{big.path()};
    fromStdin.stdinFile = big.file("in.wav");
    for (const auto& [arguments, options, shown, splitNames] :
         {std::tuple{std::vector<std::string>{"in.wav"}, test::RunOptions{big.path()},
                     std::string("in.wav"), std::string("in.wav in-part.wav")},
          std::tuple{std::vector<std::string>{"-o", "x.SPQ", "-"}, fromStdin,
                     std::string("standard input"), std::string("-t wav - stdin-part.wav")}}) {
      const test::ProgramResult result = test::runProgram(test::kSpqpack, arguments, options);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err,
                "too long for a packed file: " + shown + "\n  it holds " + std::to_string(c.held) +
                    " bytes of audio, more than the 4294967295 a packed file can "
                    "state; split it with: sox " +
                    c.soxOptions + splitNames + " trim 0 " +
                    (c.start.size() == 44 ? "48695" : "268435") + " : newfile : restart\n");
    }
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(big.path()))
      names.insert(entry.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"in.wav"});
  }
}

// The split command's parts are whole seconds that fit in a packed file, or
// whole frames ("s") when not one second fits: sox splitting into parts of 0
// seconds would write empty files without end.
TEST(WavInput, TheSplitCommandOfATooLongFileNeverAsksForPartsOfNoLength) {
  constexpr std::uint64_t kHeld = (std::uint64_t{1} << 32) + 4096;
  struct Case {
    std::uint16_t channels;
    std::uint32_t rate;
    std::string part;
  };
  for (const Case& c : {Case{2, 44100, "24347"}, Case{32767, 65538, "1"},
                        Case{32767, 65539, "65538s"}, Case{1, 3'000'000'000, "2147483647s"}}) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.rate) + " Hz");
    test::TempDir dir;
    const Bytes start = rf64Image(kHeld, {}, test::formatBody(1, c.channels, c.rate, 16));
    test::writeFile(dir.file("in.wav"), start);
    fs::resize_file(dir.file("in.wav"), start.size() + kHeld);
    const test::ProgramResult result = test::runProgram(test::kSpqpack, {"in.wav"}, {dir.path()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "too long for a packed file: in.wav\n  it holds " +
                              std::to_string(kHeld) +
                              " bytes of audio, more than the 4294967295 a packed file can state; "
                              "split it with: sox in.wav in-part.wav trim 0 " +
                              c.part + " : newfile : restart\n");
  }
}

// Run under a file-size limit of 1 MiB: a program that believed the sizes
// would fail its writes, and the bytes checked would not match.
TEST(WavInput, TinyFilesClaimingGigabytesGiveOnlyWhatTheyHold) {
  constexpr std::uint64_t kLimit = 1 << 20;
  std::vector<std::int16_t> values(2 * 1024, 0);
  values[0] = 64;       // block 0: all Samples 1 (step 1/64)
  values[1024] = -128;  // block 1: all Samples -2
  const Bytes claimed = test::wavHeader(0x7FFFFFFF);
  const Bytes packedFile = test::packedImage("out.wav", 1.0 / 64, claimed, values);
  ASSERT_LT(packedFile.size(), 5000u);

  test::TempDir dir;
  test::writeFile(dir.file("in.spq"), packedFile);
  const test::ProgramResult unpack = test::runProgram(
      test::kSpqunpack, {"in.spq"}, {.workingDirectory = dir.path(), .fileSizeLimit = kLimit});
  EXPECT_EQ(unpack.signal, 0);
  EXPECT_EQ(unpack.status, 0);
  EXPECT_EQ(unpack.out, "size = 1024\n**\n");
  EXPECT_EQ(unpack.err,
            "warning: in.spq ends early; 1024 of its 1073741823 samples restored, values missing "
            "from a block as zeros, and the WAV header says so\n");
  Bytes expected = test::wavHeader(2048);
  for (int i = 0; i < 1024; ++i) test::appendLE16(expected, i < 512 ? 64 : -128);
  EXPECT_EQ(test::readFile(dir.file("out.wav")), expected);

  // spqpack on a WAV file of 2000 samples that claims 0x7FFFFFFF bytes.
  Bytes wav = test::wavImage(std::vector<std::int16_t>(2000, 300), 0x7FFFFFFF);
  test::writeFile(dir.file("big.wav"), wav);
  const test::ProgramResult pack = test::runProgram(
      test::kSpqpack, {"big.wav"}, {.workingDirectory = dir.path(), .fileSizeLimit = kLimit});
  EXPECT_EQ(pack.signal, 0);
  EXPECT_EQ(pack.status, 0);
  EXPECT_EQ(pack.out, "****\n");
  EXPECT_EQ(pack.err, packShort("big.wav", 0x7FFFFFFF, 4000));
  const Bytes packed = test::readFile(dir.file("big.SPQ"));
  ASSERT_EQ(packed.size(), 136u + 4 * 2048);
  const Bytes storedHeader(packed.begin() + 92, packed.begin() + 136);
  EXPECT_EQ(storedHeader, test::wavHeader(4000));
}

// A WAV file written to a pipe by a tool that cannot go back to fix its
// sizes: given through a FIFO, the stream ends before the size it declares.
TEST(WavInput, AStreamThatEndsEarlyIsPackedAsFarAsItGoesWithItsHeaderRestated) {
  std::vector<std::int16_t> samples(1300);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(7 * i);
  test::TempDir dir;
  const test::ProgramResult pack = [&] {
    const test::FifoHolding fifo(dir.file("in.wav"), test::wavImage(samples, -4096));
    return test::runProgram(test::kSpqpack, {"in.wav"}, {.workingDirectory = dir.path()});
  }();
  EXPECT_EQ(pack.status, 0);
  EXPECT_EQ(pack.out, "***\n");
  EXPECT_EQ(pack.err, packShort("in.wav", 0xFFFFF000, 2600));

  test::TempDir plain;
  test::writeFile(plain.file("in.wav"), test::wavImage(samples));
  ASSERT_EQ(test::runProgram(test::kSpqpack, {"in.wav"}, {.workingDirectory = plain.path()}).status,
            0);
  EXPECT_EQ(test::readFile(dir.file("in.SPQ")), test::readFile(plain.file("in.SPQ")))
      << "the same bytes as the complete file of those samples";
}

// What ffmpeg writes to a pipe, given through a FIFO: the chunks before the
// data (LIST here) are read and dropped, as a stream cannot seek, and the
// samples packed are those of the file. A stream that ends before its data
// chunk begins is no WAV file.
TEST(WavInput, AStreamIsWalkedChunkByChunkWithoutGoingBack) {
  const Bytes piped = fixture("ffmpeg_pipe.wav");
  struct Case {
    const char* what;
    Bytes stream;
    int status;
    std::string out, err;
  };
  const std::vector<Case> cases = {
      {"ffmpeg to a pipe, whole", piped, 0, "****\n",
       notCanonical("in.wav") + packShort("in.wav", 0xFFFFFFFF, 4000)},
      {"an odd-sized chunk whose pad byte was left out",
       RiffImage()
           .chunk("fmt ", test::formatBody(1, 1, 8000, 16))
           .raw({'n', 'o', 't', 'e', 1, 0, 0, 0, 'n'})
           .chunk("data", test::sampleBytes(std::vector<std::int16_t>(600, 99)))
           .build(),
       0, "**\n", notCanonical("in.wav")},
      {"ended inside the LIST chunk", Bytes(piped.begin(), piped.begin() + 60), 1, "",
       "not a WAV file: in.wav\n  it ends before any \"data\" chunk\n"},
      {"ended inside the chunk header after the format", Bytes(piped.begin(), piped.begin() + 40),
       1, "", "not a WAV file: in.wav\n  it ends before any \"data\" chunk\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const test::ProgramResult pack = [&] {
      const test::FifoHolding fifo(dir.file("in.wav"), c.stream);
      return test::runProgram(test::kSpqpack, {"in.wav"}, {.workingDirectory = dir.path()});
    }();
    EXPECT_EQ(pack.status, c.status);
    EXPECT_EQ(pack.out, c.out);
    EXPECT_EQ(pack.err, c.err);
    if (c.status != 0) {
      EXPECT_FALSE(test::fileExists(dir.file("in.SPQ")));
      continue;
    }
    test::TempDir plain;
    test::writeFile(plain.file("in.wav"), c.stream);
    ASSERT_EQ(
        test::runProgram(test::kSpqpack, {"in.wav"}, {.workingDirectory = plain.path()}).status, 0);
    EXPECT_EQ(test::readFile(dir.file("in.SPQ")), test::readFile(plain.file("in.SPQ")));
  }
}

}  // namespace
}  // namespace spq
