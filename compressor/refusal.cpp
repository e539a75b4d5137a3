#include "refusal.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "codec/wav_header.h"
#include "files/file_kind.h"
#include "files/printable_name.h"
#include "pack_messages.h"
#include "program/command_line.h"

namespace spq {
namespace {

// Format tags that name what a format chunk holds.
constexpr std::uint16_t kMsAdpcmTag = 0x0002;
constexpr std::uint16_t kFloatTag = 0x0003;
constexpr std::uint16_t kALawTag = 0x0006;
constexpr std::uint16_t kMuLawTag = 0x0007;
constexpr std::uint16_t kImaAdpcmTag = 0x0011;
constexpr std::uint16_t kGsmTag = 0x0031;
constexpr std::uint16_t kMpegTag = 0x0050;
constexpr std::uint16_t kMp3Tag = 0x0055;

// "x" as 4 bytes of a file are shown: quoted, with control bytes and bytes
// of 0x80 and more escaped: they are binary, not UTF-8 text, and some
// terminals take 0x80 to 0x9F for control codes.
std::string shownBytes(const std::uint8_t* bytes, std::size_t count) {
  return '"' + printableBytes(std::string_view(reinterpret_cast<const char*>(bytes), count)) + '"';
}
std::string shownTag(const std::array<std::uint8_t, 4>& tag) {
  return shownBytes(tag.data(), tag.size());
}

std::string hex(unsigned value, int digits) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%0*X", digits, value);
  return text.data();
}

// The sub-format GUID as it is written: {00000003-0000-0010-8000-00AA00389B71}.
std::string shownGuid(const wav::Guid& g) {
  std::string text = "{";
  for (int i = 3; i >= 0; --i) text += hex(g[i], 2);
  text += '-' + hex(g[5], 2) + hex(g[4], 2) + '-' + hex(g[7], 2) + hex(g[6], 2) + '-';
  text += hex(g[8], 2) + hex(g[9], 2) + '-';
  for (int i = 10; i < 16; ++i) text += hex(g[i], 2);
  return text + '}';
}

// A stream (standard input, a FIFO, a /dev/fd name of a process
// substitution) is gone once read, so a command naming it would find
// nothing: what comes through the pipe is converted by a stage put before
// spqpack, reading and writing a WAV stream.
bool readAsStream(const WavLayout& layout, std::string_view input) {
  return input == kStandardInputArgument || !layout.lengthKnown;
}

// The words before a conversion command: "convert it with: " or, for a
// stream, where the command goes.
std::string convertWith(const WavLayout& layout, std::string_view input) {
  return readAsStream(layout, input) ? "convert it in the pipe, before spqpack, with: "
                                     : "convert it with: ";
}

// sox believes a data size of 0, as a crashed recording has it, unless told
// to read to the end: the options before its input, with their blank.
std::string soxInputOptions(const WavLayout& layout) {
  return layout.untilEnd ? "--ignore-length " : "";
}

std::string soxCommand(const WavLayout& layout, std::string_view input) {
  const std::string options = soxInputOptions(layout);
  if (readAsStream(layout, input)) {
    return "sox " + options + "-t wav - -b 16 -e signed-integer -t wav -";
  }
  return "sox " + options + shellQuoted(input) + " -b 16 -e signed-integer " +
         shellQuoted(suggestedName(input, "-16bit.wav"));
}

// ffmpeg reads a file by its content, sox by its name's extension and only
// the encodings it knows: ffmpeg is the one for anything else.
std::string ffmpegCommand(const WavLayout& layout, std::string_view input) {
  if (readAsStream(layout, input)) return "ffmpeg -i - -c:a pcm_s16le -f wav -";
  return "ffmpeg -i " + shellQuoted(input) + " -c:a pcm_s16le " +
         shellQuoted(suggestedName(input, "-16bit.wav"));
}

// What the samples of format are, and the tool that converts them (none
// when the format chunk does not say or contradicts itself).
struct SampleKind {
  enum class Converter { Sox, Ffmpeg, None };
  std::string text;
  Converter converter = Converter::Sox;
};
constexpr auto kByFfmpeg = SampleKind::Converter::Ffmpeg;

SampleKind sampleKind(const wav::FormatChunk& f) {
  const std::string bits = std::to_string(f.bitsPerSample) + "-bit ";
  std::uint16_t tag = f.formatTag;
  if (tag == wav::kExtensibleTag) {
    if (!f.extensible) {
      // Neither sox nor ffmpeg reads a file that does not say what it holds.
      return {"a WAVE_FORMAT_EXTENSIBLE format chunk of only " + std::to_string(f.size) +
                  " bytes, without the sub-format that tells what the samples are",
              SampleKind::Converter::None};
    }
    // Sub-formats made of a format tag are known by that tag.
    const wav::Guid base = wav::subFormatOf(0);
    if (!std::equal(base.begin() + 2, base.end(), f.subFormat.begin() + 2)) {
      return {"WAVE_FORMAT_EXTENSIBLE audio of sub-format " + shownGuid(f.subFormat), kByFfmpeg};
    }
    tag = static_cast<std::uint16_t>(f.subFormat[0] | (f.subFormat[1] << 8));
    if (tag == wav::kPcmTag && f.validBits > f.bitsPerSample) {
      // No tool can tell which of the two widths is wrong.
      return {bits + "samples that claim " + std::to_string(f.validBits) + " valid bits",
              SampleKind::Converter::None};
    }
  }
  switch (tag) {
    case wav::kPcmTag:
      // sox reads whole bytes only; ffmpeg the widths in between.
      return {bits + (f.bitsPerSample == 8 ? "unsigned integer PCM" : "integer PCM"),
              f.bitsPerSample % 8 == 0 ? SampleKind::Converter::Sox : kByFfmpeg};
    case kFloatTag:
      return {bits + "floating-point PCM"};
    case kALawTag:
      return {"A-law audio"};
    case kMuLawTag:
      return {"mu-law audio"};
    case kMsAdpcmTag:
      return {"Microsoft ADPCM audio"};
    case kImaAdpcmTag:
      return {"IMA ADPCM audio"};
    case kGsmTag:
      return {"GSM 6.10 audio"};
    case kMp3Tag:
      return {"MP3 audio (MPEG layer 3)", kByFfmpeg};
    case kMpegTag:
      return {"MPEG audio", kByFfmpeg};
    default:
      return {"audio of format tag 0x" + hex(tag, 4), kByFfmpeg};
  }
}

// What kind of file begins with the bytes of layout, when one is known.
std::string knownKind(const WavLayout& layout) {
  const auto held = std::min(static_cast<std::size_t>(layout.size), layout.lead.size());
  return otherAudioKind(std::span(layout.lead.data(), held));
}

}  // namespace

std::string notWavDetail(const WavLayout& layout, std::string_view input) {
  using Problem = WavLayout::Problem;
  const std::string chunk = shownTag(layout.tag);
  const std::string size = std::to_string(layout.size);
  switch (layout.problem) {
    case Problem::Empty:
      return "  it is empty";
    case Problem::NotRiff: {
      std::string text = "  it begins with " +
                         shownBytes(layout.lead.data(), std::min<std::size_t>(layout.size, 4)) +
                         ", not \"RIFF\"";
      const std::string kind = knownKind(layout);
      if (kind.empty()) return text;
      return text + ": it is " + kind + "; " + convertWith(layout, input) +
             ffmpegCommand(layout, input);
    }
    case Problem::NotWave:
      return "  it is a RIFF file of form " + chunk + ", not \"WAVE\"";
    case Problem::TooShort:
      return "  it holds only " + size + " bytes; a WAV file holds at least 44";
    case Problem::NoDs64:
      return "  it begins with \"RF64\" but not with a \"ds64\" chunk of its sizes";
    case Problem::ShortFormat:
      return "  its \"fmt \" chunk declares " + size + " bytes, fewer than the 16 of a format";
    case Problem::DataBeforeFormat:
      // A file is walked on past its data chunk to a format chunk, unless
      // the data runs to its end.
      if (!readAsStream(layout, input)) {
        return "  its \"data\" chunk comes before any \"fmt \" chunk and runs to the end of the "
               "file";
      }
      return "  its \"data\" chunk comes before any \"fmt \" chunk, and a stream cannot come "
             "back to it: save it to a file and pack that";
    case Problem::ChunkPastEnd:
      return "  its " + chunk + " chunk at byte " + std::to_string(layout.at) + " declares " +
             size + " bytes, past the end of the file, before any \"data\" chunk";
    case Problem::NoFormat:
      return "  it ends before any \"fmt \" chunk";
    case Problem::NoData:
    case Problem::None:
      break;
  }
  return "  it ends before any \"data\" chunk";
}

std::string notPcm16Detail(const WavLayout& layout, std::string_view input) {
  const SampleKind kind = sampleKind(layout.format);
  switch (kind.converter) {
    case SampleKind::Converter::Sox:
      return "  it holds " + kind.text + "; " + convertWith(layout, input) +
             soxCommand(layout, input);
    case SampleKind::Converter::Ffmpeg:
      return "  it holds " + kind.text + "; " + convertWith(layout, input) +
             ffmpegCommand(layout, input);
    case SampleKind::Converter::None:
      break;
  }
  return "  it holds " + kind.text;
}

std::string tooLongDetail(const WavLayout& layout, std::string_view input,
                          std::optional<std::int64_t> held) {
  std::string text = held ? "  it holds " + std::to_string(*held) + " bytes of audio, more than"
                          : "  it holds more bytes of audio than";
  text +=
      " the " + std::to_string(wav::kMaxDataSize) + " a packed file can state; split it with: sox ";
  text += soxInputOptions(layout);
  // A stream is split as it comes through the pipe, into files in the
  // current directory named after its file name (stdin.wav for standard
  // input).
  if (readAsStream(layout, input)) {
    const std::string_view name =
        input == kStandardInputArgument ? pack_messages::kStdinStoredName : input;
    const std::size_t slash = name.rfind('/');
    text += "-t wav - " +
            shellQuoted(suggestedName(name.substr(slash == std::string_view::npos ? 0 : slash + 1),
                                      "-part.wav"));
  } else {
    text += shellQuoted(input) + ' ' + shellQuoted(suggestedName(input, "-part.wav"));
  }
  text += " trim 0 ";
  // Parts of whole seconds that fit; whole frames when the rate is unknown
  // or not even one second fits (thousands of channels, a rate of GHz): sox
  // given parts of 0 seconds writes empty files without end.
  const std::int64_t frameBytes = 2 * std::max<std::int64_t>(layout.format.channels, 1);
  const std::int64_t frames = wav::kMaxDataSize / frameBytes;
  const std::uint32_t rate = layout.format.sampleRate;
  if (rate > 0 && frames / rate > 0) {
    text += std::to_string(frames / rate);
  } else {
    text += std::to_string(frames) + 's';
  }
  return text + " : newfile : restart";
}

std::string shellQuoted(std::string_view name) {
  std::string word = name.starts_with('-') ? "./" + std::string(name) : std::string(name);
  const auto plain = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("%+,-./:=@_").find(c) != std::string_view::npos;
  };
  if (!word.empty() && std::all_of(word.begin(), word.end(), plain)) return word;
  // Kept within single quotes only when the terminal may be shown it as it is.
  if (printableName(word) == word) {
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + '\'';
  }
  // printableName's octal escapes are what $'...' reads back; a quote and a
  // backslash of the name are escaped first, and are no part of a UTF-8
  // character that printableName would look at.
  std::string escaped;
  for (const char c : word) {
    if (c == '\'' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return "$'" + printableName(escaped) + '\'';
}

std::string suggestedName(std::string_view input, std::string_view suffix) {
  const std::size_t slash = input.rfind('/');
  const std::size_t fileStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = input.find('.', fileStart);
  return std::string(input.substr(0, dot)) + std::string(suffix);
}

}  // namespace spq
