/*
 * Looks up a name's folder with stat, which follows links, and its own entry with lstat, which
 * does not.
 */
#include "files/saved_name.h"

#include <sys/stat.h>

namespace spq {

SavedName savedName(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  SavedName saved;
  saved.file = slash == std::string::npos ? name : name.substr(slash + 1);
  saved.folderAsTyped = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  struct stat folder {};
  if (::stat(saved.folderAsTyped.c_str(), &folder) == 0) {
    saved.device = folder.st_dev;
    saved.inode = folder.st_ino;
    // Cleared so that two spellings of one folder compare equal: ".//a" gives "./" here and "a"
    // gives ".".
    saved.folderAsTyped.clear();
  }
  return saved;
}

std::optional<EntryIdentity> entryIdentity(const std::string& name) {
  struct stat entry {};
  if (::lstat(name.c_str(), &entry) != 0) return std::nullopt;
  return EntryIdentity{entry.st_dev, entry.st_ino};
}

}  // namespace spq
