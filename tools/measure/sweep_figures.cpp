/*
 * Turns a command line into one CSV table on standard output. The option picks either a row per
 * bit count for one file or a single SNR for a pair, and a malformed line gives no result before a
 * file is opened. Inputs that are not 16-bit PCM are reported and end in a failure status. The
 * table is built whole in memory and printed last, so a measurement that throws leaves no partial
 * table.
 */
#include "sweep_figures.h"

#include <charconv>
#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "audio_comparison.h"
#include "files/output_file.h"
#include "measure_report.h"
#include "program/command_line.h"
#include "program/console.h"
#include "program/run_guard.h"
#include "rounded_audio.h"
#include "wav_audio.h"

namespace spq {

namespace {

// As spqpack words its refusals; each is followed by the file's name.
constexpr std::string_view kNotWav = "not a WAV file: ";
constexpr std::string_view kNotPcm16 = "not 16-bit PCM: ";

// A whole number of text, or nothing.
std::optional<int> wholeNumber(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must take up the whole text: "12x", an empty text and a value too large for int all
  // give nothing.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// BITS: "N" or "N-M" items, comma-separated, each 1 to kMaxRoundingBits; in
// the order given. Nothing when text is not such a list.
std::optional<std::vector<int>> bitCounts(std::string_view text) {
  // "4-6,8" gives 4, 5, 6, 8. Repeated counts are kept, so "8,8" is measured and printed twice. An
  // empty item, as after a trailing comma, refuses the whole list.
  std::vector<int> counts;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    // The search starts at the second character, so a leading minus stays with its number: "-3" is
    // read as -3 and refused for being below 1.
    const std::size_t dash = item.find('-', 1);
    const auto first = wholeNumber(item.substr(0, dash));
    const auto last = dash == std::string_view::npos ? first : wholeNumber(item.substr(dash + 1));
    if (!first || !last || *first < 1 || *last > kMaxRoundingBits || *first > *last) {
      return std::nullopt;
    }
    for (int b = *first; b <= *last; ++b) counts.push_back(b);
    if (comma == std::string_view::npos) return counts;
    text.remove_prefix(comma + 1);
  }
}

// False, with spqpack's refusal, when spqpack would not read name.
bool readable(const WavAudio& audio, const std::string& name) {
  switch (audio.kind()) {
    case WavLayout::Kind::NotWav:
      console::error(kNotWav, shownInputName(name));
      return false;
    case WavLayout::Kind::NotPcm16:
      console::error(kNotPcm16, shownInputName(name));
      return false;
    case WavLayout::Kind::Canonical:
    case WavLayout::Kind::Chunked:
      break;
  }
  return true;
}

// Samples are values of all channels together, so 1000 bytes for 4000 of them give "2.000000".
// Without samples the field stays empty rather than dividing by zero.
std::string bitsPerSample(std::int64_t bytes, std::int64_t samples) {
  if (samples <= 0) return "";
  std::ostringstream text;
  text.precision(6);
  text << std::fixed << 8.0 * static_cast<double>(bytes) / static_cast<double>(samples);
  return text.str();
}

int print(const std::string& text) {
  OutputFile out(kStandardOutput);
  out.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  out.commit();
  return kExitSuccess;
}

int rounding(const std::vector<int>& bits, const std::string& name) {
  WavAudio audio(name);
  if (!readable(audio, name)) return kExitFailure;
  std::ostringstream table;
  table << "bits,samples,snr_db,flac_bytes,flac_bps\n";
  for (const RoundedFigures& figures : measureRounding(audio, bits)) {
    table << figures.bits << ',' << audio.sampleCount() << ','
          << formatDecibels(figures.snr.decibels()) << ',';
    if (figures.flacBytes) {
      table << *figures.flacBytes << ',' << bitsPerSample(*figures.flacBytes, audio.sampleCount());
    } else {
      // With the comma already written after the SNR, this leaves both FLAC fields empty and the
      // row still has five columns.
      table << ',';
    }
    table << '\n';
  }
  return print(table.str());
}

int snr(const std::string& original, const std::string& restored) {
  // Checks the original first and stops at the first refusal, so only one file is named even when
  // neither can be read.
  for (const std::string* name : {&original, &restored}) {
    if (!readable(WavAudio(*name), *name)) return kExitFailure;
  }
  const AudioComparison comparison = compareAudio(original, restored);
  return print("samples,snr_db\n" + std::to_string(comparison.originalSamples) + ',' +
               formatDecibels(comparison.snr.decibels()) + '\n');
}

}  // namespace

bool isSweepFigureOption(std::string_view arg) noexcept {
  return arg == kRoundingOption || arg == kSnrOption;
}

std::optional<int> measureSweepFigures(int argc, char** argv) {
  if (argc != 4) return std::nullopt;
  // Every option other than kSnrOption is taken as a rounding here, so the caller has to ask
  // isSweepFigureOption beforehand.
  if (argv[1] == kSnrOption) return snr(argv[2], argv[3]);
  const auto bits = bitCounts(argv[2]);
  if (!bits) return std::nullopt;
  return rounding(*bits, argv[3]);
}

}  // namespace spq
