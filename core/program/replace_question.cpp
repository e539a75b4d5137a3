#include "program/replace_question.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iostream>

#include "files/printable_name.h"
#include "program/console.h"

namespace spq {
namespace {

// Reads one line from standard input, byte by byte so that nothing after it
// is taken; false at the end of the input before a newline.
bool readAnswer(std::string& answer) {
  char byte = 0;
  while (true) {
    const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A terminal left non-blocking by an earlier program has no answer
      // yet: wait for one, as a blocking read would.
      pollfd ready{STDIN_FILENO, POLLIN, 0};
      ::poll(&ready, 1, -1);
      continue;
    }
    if (n <= 0) return false;
    if (byte == '\n') return true;
    answer += byte;
  }
}

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

bool isYes(std::string_view answer) {
  std::string lower(trimmed(answer));
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower == "y" || lower == "yes";
}

bool mayReplaceAfterAsking(const std::string& name) {
  if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDERR_FILENO) != 1) {
    console::error(printableName(name) + std::string(kExistsForceReplaces));
    return false;
  }
  std::cerr << printableName(name) << kReplacePrompt << std::flush;
  std::string answer;
  const bool answered = readAnswer(answer);
  if (!answered) std::cerr << '\n';  // the prompt's line ends here, not in the next message
  if (answered && isYes(answer)) return true;
  console::error(kNotReplaced, name);
  return false;
}

}  // namespace spq
