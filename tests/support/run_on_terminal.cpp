/*
 * Starts the program on a new pseudo-terminal, gathers what it shows and types one answer when the
 * prompt appears. The loop ends at the terminal's closing, a timeout or a failed write; then the
 * master is closed and the child reaped.
 */
#include "run_on_terminal.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace spq::test {

TerminalResult runOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& workingDirectory, const std::string& prompt,
                             const std::string& answer) {
  std::vector<std::string> argvStrings{program};
  argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers refer into argvStrings, which must not change or go away before execv.
  for (auto& a : argvStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    // The child must leave by _exit, or it would run on as a second copy of the test.
    if (chdir(workingDirectory.c_str()) != 0) _exit(127);
    execv(program.c_str(), argv.data());
    _exit(127);
  }

  TerminalResult result;
  bool answered = prompt.empty();
  char chunk[4096];
  while (true) {
    pollfd fd{master, POLLIN, 0};
    // A program that waits for an answer never typed would hang the test.
    if (poll(&fd, 1, 20'000) <= 0) break;
    const ssize_t n = read(master, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO: the program has closed the terminal
    result.screen.append(chunk, static_cast<std::size_t>(n));
    // Searches all output so far, as a prompt may arrive split between two reads.
    if (!answered && result.screen.find(prompt) != std::string::npos) {
      answered = true;
      if (write(master, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) {
        break;
      }
    }
  }
  // Closed before the wait: this hangs up the terminal, and the SIGHUP ends by default a program
  // still waiting for input.
  close(master);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  return result;
}

}  // namespace spq::test
