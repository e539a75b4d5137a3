#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

extern char** environ;

namespace spq::test {
namespace {

void makePipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

// What the runner knows of the child while it reads the child's output.
struct Child {
  pid_t pid = -1;
  bool reaped = false;
  int wstatus = 0;
};

// Reads both pipes until both are closed, so that neither can fill up and
// block the child; answers each stop notice on noticeFd (when not -1).
void drain(int outFd, int errFd, int noticeFd, const std::function<void(pid_t)>& whenStopped,
           Child& child, std::string& out, std::string& err) {
  pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {noticeFd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open = (outFd >= 0 ? 1 : 0) + 1;
  char chunk[4096];
  while (open > 0) {
    if (poll(fds, 3, -1) < 0) continue;
    for (int i = 0; i < 3; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
      if (i == 2) {
        if (n <= 0) {
          close(fds[i].fd);
          fds[i].fd = -1;
          continue;
        }
        // One notice per stop; the child writes it just before stopping.
        for (ssize_t notice = 0; notice < n && !child.reaped; ++notice) {
          while (waitpid(child.pid, &child.wstatus, WUNTRACED) < 0) {
          }
          if (WIFSTOPPED(child.wstatus)) {
            whenStopped(child.pid);
          } else {
            child.reaped = true;
          }
        }
      } else if (n > 0) {
        sinks[i]->append(chunk, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  if (fds[2].fd >= 0) close(fds[2].fd);
}

}  // namespace

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const RunOptions& options) {
  int outPipe[2];
  int errPipe[2];
  makePipe(outPipe);
  makePipe(errPipe);

  std::vector<std::string> argvStrings{program};
  argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : argvStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> environmentStrings;
  for (char** entry = environ; *entry != nullptr; ++entry) environmentStrings.emplace_back(*entry);
  environmentStrings.insert(environmentStrings.end(), options.environment.begin(),
                            options.environment.end());
  std::vector<char*> envp;
  for (auto& e : environmentStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  int noticePipe[2] = {-1, -1};
  if (options.whenStopped) makePipe(noticePipe);

  // A broken pipe: no reader is left by the time the program writes.
  if (options.stdoutMode == Stdout::BrokenPipe) close(outPipe[0]);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int input =
        open(options.stdinFile.empty() ? "/dev/null" : options.stdinFile.c_str(), O_RDONLY);
    if (input < 0) _exit(127);
    dup2(input, STDIN_FILENO);
    if (options.stdoutMode == Stdout::Closed) {
      close(STDOUT_FILENO);
    } else {
      dup2(outPipe[1], STDOUT_FILENO);
    }
    dup2(errPipe[1], STDERR_FILENO);
    if (noticePipe[1] >= 0) dup2(noticePipe[1], kStopNoticeFd);  // without O_CLOEXEC
    if (chdir(options.workingDirectory.c_str()) != 0) _exit(127);
    signal(SIGPIPE, SIG_DFL);
    // A signal whose default action dumps core (SIGQUIT, SIGXCPU) still ends
    // the program by that signal, but leaves no core file in the directory
    // that a test checks.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (options.fileSizeLimit) {
      // The default action, as a shell's ulimit -f leaves it: the program
      // itself must keep the signal from ending it.
      signal(SIGXFSZ, SIG_DFL);
      const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }

  close(outPipe[1]);
  close(errPipe[1]);
  if (noticePipe[1] >= 0) close(noticePipe[1]);
  ProgramResult result;
  Child child{pid};
  drain(options.stdoutMode == Stdout::BrokenPipe ? -1 : outPipe[0], errPipe[0], noticePipe[0],
        options.whenStopped, child, result.out, result.err);

  while (!child.reaped && waitpid(pid, &child.wstatus, 0) < 0) {
  }
  if (WIFEXITED(child.wstatus)) result.status = WEXITSTATUS(child.wstatus);
  if (WIFSIGNALED(child.wstatus)) result.signal = WTERMSIG(child.wstatus);
  return result;
}

}  // namespace spq::test
