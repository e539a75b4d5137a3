// An output file that appears under its name complete or not at all.
//
// Everything is written to a new temporary file in the output's directory
// (a leading dot and a random suffix after the output's own name), created
// exclusively and never through a link; the directory is looked up once,
// so a directory moved during the run still takes the output (or loses the
// temporary) wherever it went. commit() renames it over the name
// only once every byte is written and the file is closed, so an existing
// file, symbolic link or FIFO of that name is replaced, never written
// through or opened. Until then the name keeps what it held: destroying an
// uncommitted output removes the temporary, and so does any signal that
// would end the program (terminating_signals.h), after which the program
// ends by that signal as it would have without a handler. (After SIGKILL a
// temporary may remain; the name still holds the old file or the complete
// new one.)
//
// Standard output can be the output too: then the bytes go straight there,
// with no temporary and no rename, and what was written before a failure
// stays downstream; the writes are checked as a file's are.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "files/descriptor_writer.h"
#include "files/temporary_file.h"

namespace spq {

// Picks the output file constructor that writes to standard output.
struct StandardOutput {};
inline constexpr StandardOutput kStandardOutput{};

class OutputFile {
 public:
  // Checks name and creates the temporary. Throws FileError (Open) carrying
  // name when a directory (EISDIR) or a device (EPERM), or a symbolic link
  // to one or to the file of standard input or error (EPERM), of that name
  // exists, an existing entry of that name may not be
  // written by the user, nor replaced in its folder (one the user may not
  // write; in a sticky folder such as /tmp, another user's entry: EPERM),
  // or the temporary cannot be created (no such directory, no permission,
  // ...); nothing has been created then.
  // The new file takes the permission bits of a regular file that the name
  // holds now, or else 0666 less the umask.
  explicit OutputFile(const std::string& name);
  // The same, and the new file takes exactly these permission bits (those
  // of the file whose data it holds, say) whatever the name holds now.
  OutputFile(const std::string& name, mode_t permissions);
  // Writes to standard output, shown in messages as "standard output".
  // Throws FileError (Open) when it is closed.
  explicit OutputFile(StandardOutput);
  // Removes the temporary when commit() has not succeeded.
  ~OutputFile();

  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& name() const noexcept { return name_; }

  // Appends bytes. Throws FileError (Write) carrying name() when that or any
  // earlier write fails.
  void write(std::span<const std::uint8_t> bytes);

  // Room in the output's buffer where the next bytes may be put in place
  // (the coder's bytes go there straight), appended with filled(n), n at
  // most the room's size, before anything else is written. Throws
  // FileError (Write) carrying name() when making room, or any earlier
  // write, fails.
  std::span<std::uint8_t> room();
  void filled(std::size_t n) noexcept { writer_.filled(n); }

  // Throws FileError (Write) carrying name() and the errno of the first
  // failing call when any write so far has failed.
  void check() const;

  // False for standard output, whose bytes are gone once written.
  bool rewritable() const noexcept { return temporary_.has_value(); }

  // Replaces bytes already written, from the absolute byte offset on (a
  // header whose sizes are known only at the end, say); only when
  // rewritable(). Throws FileError (Write) carrying name() when that or any
  // earlier write fails.
  void overwrite(std::int64_t offset, std::span<const std::uint8_t> bytes);

  // Cuts the file to size bytes, of those already written (what a run
  // wrote beyond the length it learnt only at the end); the next bytes are
  // appended after them. Only when rewritable(). Throws FileError (Write)
  // carrying name() when that or any earlier write fails.
  void cut(std::int64_t size);

  // On standard output, writes out what is collected, so that the reader
  // there has every byte written so far (the run is about to wait for its
  // input); a file keeps collecting, as no one reads its temporary. Throws
  // FileError (Write) carrying name() when that or any earlier write fails.
  void passOnToReader();

  // Gives the new file the owner and group of source (the file whose data
  // it holds) as far as the system lets it: root may give any, another user
  // only a group of their own, and a refusal is no failure. When the group
  // stays another than source's, the file's group and others keep only the
  // permission bits that both had, so that no one may read the output who
  // could not read source (when the file took source's bits). Only
  // before the first write, on a file (nothing on standard output). Throws
  // FileError (Write) carrying name() when those bits cannot be set.
  void takeOwnerOf(const struct stat& source);

  // Writes out what is still collected and gives the new file the access
  // and modification times of source, to the nanosecond. Only after the
  // last write (a write sets the modification time) and before commit(), on
  // a file (nothing on standard output). Returns 0, or the errno value of a
  // failing futimens(2): the file is complete all the same. Throws FileError
  // (Write) carrying name() when that or any earlier write fails.
  int takeTimesOf(const struct stat& source);

  // Writes out what is still collected, syncs and closes the temporary and
  // renames it to name(). Throws FileError (Write) carrying name() when any
  // of that fails; the name then keeps what it held. On standard output it
  // writes out what is collected.
  void commit();
  // The same, but an entry that has taken the name since the output was
  // created (another run saving the same name at once) is not replaced:
  // false then, with that entry as it is and the temporary still to be
  // removed.
  bool commitUnlessTaken();

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  // Both file constructors: permissions, when given, replace the bits the
  // new file would take.
  OutputFile(const std::string& name, std::optional<mode_t> permissions);

  // commit() and commitUnlessTaken(); false when replacing is false and
  // the name is taken.
  bool save(bool replacing);

  std::string name_;
  std::optional<TemporaryFile> temporary_;  // removed on destruction unless renamed to name_
  // Writes to temporary_ or standard output; destroyed first, closing the
  // descriptor and dropping what it still collects.
  DescriptorWriter writer_;
  bool committed_ = false;
};

// Throws the FileError (Open) that OutputFile(name) would throw for what
// name holds now (a directory, a device, a file the user may not write or
// that lies in a folder the user may not write, a name the system cannot
// look up), so that a run can refuse it before it asks whether to replace
// it.
void checkSavable(const std::string& name);

// True when both names exist and are one and the same file (same device and
// inode, symbolic links followed), for example a name and a hard link to it.
bool isSameFile(const std::string& a, const std::string& b);

// True when output names the file that input reads: isSameFile, except that
// input "-" is the file standard input reads (spqunpack -o x.SPQ - < x.SPQ).
bool isInputFile(const std::string& input, const std::string& output);

// True when name is a symbolic link to the file that standard output is
// (/dev/stdout, /proc/self/fd/1, wherever standard output goes): the output
// named so is written to standard output, as a program that opens the name
// would, not saved in place of the link (for root, in place of /dev/stdout).
bool linksToStandardOutput(const std::string& name);

// True when an output named so (with -o) is standard output: "-", as the
// input "-" is standard input, or a name that linksToStandardOutput. A file
// named "-" is given as "./-".
bool namesStandardOutput(const std::string& name);

// True when standard output is the file of that name (spqpack -c x.wav >>x.wav),
// or for "-" the file that standard input reads, and a regular file, whose
// bytes the output would overwrite: a socket that is both (inetd, socat's
// EXEC, a systemd socket unit) carries the two directions apart.
bool isStandardOutput(const std::string& name);

}  // namespace spq
