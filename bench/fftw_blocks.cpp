// fftw_blocks pack|unpack INPUT OUTPUT [REDPARAM FACTOR]
//
// The per-block work of spqpack or spqunpack done with FFTW in plain double,
// for comparison: one 512-point complex plan made with FFTW_MEASURE at the
// start, then for every block the same reads and writes as the programs
// (through the same stdio buffering as io_floor). pack: the 44-byte header,
// then per 1024 bytes of samples the forward transform, the magnitude test
// against REDPARAM * 10 (default 2) and the quantisation with FACTOR
// (default 0.5), 2048 bytes out. unpack: the 136-byte packed header, then per
// 2048 bytes the dequantisation, the backward transform, the division by 512
// and the rounding to Samples, 1024 bytes out. The bytes differ from the
// programs' (FFTW's sign and rounding are its own); the work is the same.
// Bench only: never linked into the programs.
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPoints = 512;
constexpr std::size_t kStdioBuffer = 64 * 1024;
constexpr const char* kUsage = "fftw_blocks pack|unpack INPUT OUTPUT [REDPARAM FACTOR]";

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct PlanDestroyer {
  void operator()(fftw_plan_s* plan) const noexcept { fftw_destroy_plan(plan); }
};
using Plan = std::unique_ptr<fftw_plan_s, PlanDestroyer>;

struct Freer {
  void operator()(void* p) const noexcept { fftw_free(p); }
};

std::int16_t quantize(double value, double step) {
  const double q = std::trunc(value / step);
  if (std::isnan(q)) return 0;
  return static_cast<std::int16_t>(std::clamp(q, -32767.0, 32767.0));
}

std::int16_t toSample(double r) {
  const double v = std::floor(r * 32768 + 0.5);
  if (std::isnan(v)) return 0;
  return static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
}

void put16(unsigned char* p, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  p[0] = static_cast<unsigned char>(u & 0xFF);
  p[1] = static_cast<unsigned char>(u >> 8);
}

std::int16_t get16(const unsigned char* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 6) {
    std::fprintf(stderr, "%s\n", kUsage);
    return 1;
  }
  const std::string mode = argv[1];
  const bool pack = mode == "pack";
  if (!pack && mode != "unpack") {
    std::fprintf(stderr, "%s\n", kUsage);
    return 1;
  }
  const double redparam = argc == 6 ? std::atof(argv[4]) : 2.0;
  const double factor = argc == 6 ? std::atof(argv[5]) : 0.5;
  const File in(std::fopen(argv[2], "rb"));
  const File out(std::fopen(argv[3], "wb"));
  if (!in || !out) {
    std::fprintf(stderr, "fftw_blocks: cannot open %s or %s\n", argv[2], argv[3]);
    return 1;
  }
  std::setvbuf(in.get(), nullptr, _IOFBF, kStdioBuffer);
  std::setvbuf(out.get(), nullptr, _IOFBF, kStdioBuffer);

  std::unique_ptr<fftw_complex[], Freer> data(
      static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * kPoints)));
  const Plan plan(fftw_plan_dft_1d(kPoints, data.get(), data.get(),
                                   pack ? FFTW_FORWARD : FFTW_BACKWARD, FFTW_MEASURE));

  const std::size_t header = pack ? 44 : 136;
  const std::size_t readBytes = pack ? 2 * kPoints : 4 * kPoints;
  const std::size_t writeBytes = pack ? 4 * kPoints : 2 * kPoints;
  std::vector<unsigned char> head(header);
  const std::size_t headRead = std::fread(head.data(), 1, head.size(), in.get());
  // The packed header holds the step at offset 84.
  double step = factor;
  if (!pack && headRead >= 92) std::memcpy(&step, head.data() + 84, sizeof step);
  if (pack) std::fwrite(head.data(), 1, headRead, out.get());

  const double threshold = redparam * 10;
  std::vector<unsigned char> block(readBytes);
  std::vector<unsigned char> written(writeBytes);
  for (;;) {
    const std::size_t got = std::fread(block.data(), 1, block.size(), in.get());
    if (got == 0) break;
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(got), block.end(), 0);
    if (pack) {
      for (int i = 0; i < kPoints; ++i) {
        data[i][0] = get16(&block[2 * i]) / 32768.0;
        data[i][1] = 0;
      }
      fftw_execute(plan.get());
      for (int i = 0; i < kPoints; ++i) {
        const double re = data[i][0];
        const double im = data[i][1];
        const bool keep = std::sqrt(re * re + im * im) >= threshold;
        put16(&written[2 * i], keep ? quantize(re, factor) : 0);
        put16(&written[2 * (kPoints + i)], keep ? quantize(im, factor) : 0);
      }
    } else {
      for (int i = 0; i < kPoints; ++i) {
        data[i][0] = get16(&block[2 * i]) * step;
        data[i][1] = get16(&block[2 * (kPoints + i)]) * step;
      }
      fftw_execute(plan.get());
      for (int i = 0; i < kPoints; ++i) put16(&written[2 * i], toSample(data[i][0] / kPoints));
    }
    std::fwrite(written.data(), 1, written.size(), out.get());
  }
  return std::fflush(out.get()) == 0 ? 0 : 1;
}
