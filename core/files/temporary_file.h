// A new file beside a final name, which becomes that name only by an atomic
// rename and is removed otherwise.
//
// Its name is the final name's directory, a dot, the final name's last
// component (its first 200 bytes, within the system's limit), a dot and a
// random suffix: hidden, and never the name of a real output. It is created
// exclusively (O_CREAT | O_EXCL | O_NOFOLLOW), so it is never an existing
// file or a link. The directory is looked up once, when the file is
// created; the rename and the removal happen in that same directory,
// wherever its name leads by then. While it exists, each signal of
// terminating_signals.h removes it and then ends the program by that same
// signal (its default action; a signal that was ignored stays ignored).
// Once it has taken the final name, such a signal first writes the notice
// given to announceOnceRenamed() (if any) to standard error: the program
// still ends by the signal, but the output is saved, which the status alone
// would let a user doubt. That lasts until the program ends (spqz removes
// its input after its output is saved) or the next temporary file is made.
// One temporary file exists at a time in a program.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <array>
#include <csignal>
#include <string>
#include <string_view>

namespace spq {

class TemporaryFile {
 public:
  // Creates the file for writing with mode (less the umask) and then sets
  // exactly keepMode when that is given (not -1). Throws FileError (Open)
  // carrying finalName and the system's reason when it cannot be created.
  TemporaryFile(const std::string& finalName, mode_t mode, int keepMode = -1);
  // Removes the file unless it was renamed, and puts back the actions that
  // the signals had before.
  ~TemporaryFile();

  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::string& name() const noexcept { return name_; }

  // The open descriptor, handed over to the caller, who closes it; -1 after
  // the first call.
  int takeDescriptor() noexcept;

  // Renames the file to the final name; returns 0, or the errno value of a
  // failing rename(2), and the file is then still there to be removed. The
  // signals are held back for the moment of the rename, so none finds the
  // file renamed but not yet forgotten, or removes the complete output.
  int renameToFinalName() noexcept;

  // The line (newline included) that a terminating signal writes to
  // standard error once a rename has succeeded; one too long for the room
  // kept for it is cut.
  void announceOnceRenamed(std::string_view notice) noexcept;

  // The same, but only while nothing has the final name: EEXIST when an
  // entry of that name exists (another run saved it since this one looked),
  // which is then left as it is. On a file system that cannot rename
  // without replacing, the name is looked up just before the rename.
  int renameToFreeName() noexcept;

 private:
  // Closes the descriptor if it was not taken and removes the file.
  void remove() noexcept;
  void installHandlers();
  void restoreHandlers() noexcept;
  // After a rename: the signals tell of the saved file from now on.
  void noteRenamed() noexcept;

  std::string finalName_;
  std::string finalBase_;  // finalName_'s last component
  std::string name_;
  std::string base_;  // name_'s last component
  int folder_ = -1;   // the directory of both names (O_PATH)
  int fd_ = -1;
  bool present_ = false;    // the file exists under name_
  bool announced_ = false;  // renamed with a notice: the handlers stay to write it
  sigset_t installed_{};    // the signals given the handler
  std::array<struct sigaction, NSIG> previous_{};  // by signal number: the action before
};

}  // namespace spq
