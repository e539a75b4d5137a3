// Where a name would be saved, told apart from how it is typed: "a.SPQ",
// "./a.SPQ" and "../here/a.SPQ" are one place when their folders are one
// folder. Runs over several files use it to find two inputs that would
// write one output.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace spq {

struct SavedName {
  // The folder's device and inode; both 0 when it cannot be looked up, and
  // then its name as typed tells it apart.
  dev_t device = 0;
  ino_t inode = 0;
  std::string folderAsTyped;
  std::string file;  // the name's last component

  bool operator==(const SavedName&) const = default;
};

// The folder (up to the last '/', "." when there is none) and the last
// component of name.
SavedName savedName(const std::string& name);

// The entry that a name holds, itself (a link is not followed): a run that
// judged what it may replace replaces only that entry, not one that another
// run has put there since.
struct EntryIdentity {
  dev_t device = 0;
  ino_t inode = 0;

  bool operator==(const EntryIdentity&) const = default;
};

// The entry at name; none when nothing is there (or it cannot be looked up).
std::optional<EntryIdentity> entryIdentity(const std::string& name);

}  // namespace spq
