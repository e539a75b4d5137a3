#include "meter_progress.h"

#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "files/printable_name.h"

namespace spq {

namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr std::int64_t kMegabyte = 1000 * 1000;
// Back to the start of the line; after the text, the rest of the line erased.
constexpr std::string_view kLineStart = "\r";
constexpr std::string_view kEraseToEnd = "\x1b[K";
// A name longer than this is shown by its end, so the line fits a terminal.
constexpr std::size_t kNameWidth = 40;

// A console write: one that fails (a closed terminal) is of no consequence.
void writeStandardError(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

MeterProgress::MeterProgress()
    : terminal_(::isatty(STDERR_FILENO) == 1), start_(Clock::now()), lastShown_(start_) {}

void MeterProgress::show(const std::string& name, std::int64_t read, std::int64_t total) {
  if (!terminal_) return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < kQuietStart || (shown_ && now - lastShown_ < kRedrawEvery)) return;
  lastShown_ = now;
  shown_ = true;
  std::string shownName = printableName(name);
  if (shownName.size() > kNameWidth) {
    shownName = "..." + shownName.substr(shownName.size() - kNameWidth + 3);
  }
  std::string line = std::string(kLineStart) + "spqmeasure: " + shownName + ": ";
  if (total > 0) {
    line += std::to_string(std::min<std::int64_t>(100 * read / total, 100)) + " % of " +
            std::to_string(total / kMegabyte) + " MB";
  } else {
    line += std::to_string(read / kMegabyte) + " MB read";
  }
  writeStandardError(line + std::string(kEraseToEnd));
}

void MeterProgress::clear() {
  if (!shown_) return;
  shown_ = false;
  writeStandardError(std::string(kLineStart) + std::string(kEraseToEnd));
}

}  // namespace spq
