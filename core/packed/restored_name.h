// Where spqunpack writes the WAV file. The name stored in a packed file is
// outside input: taken as it stands, "../../x" or "/home/user/.bashrc" would
// let a crafted file overwrite anything its user may write. Only the stored
// name's last component is used, in the current directory, the way file
// restorers treat stored paths.
#pragma once

#include <string>
#include <string_view>

namespace spq {

// The text after the last '/' or '\' of storedName (all of it when it has
// neither), bytes and case unchanged. '\' counts as a separator because a
// compressor run on another system may have stored a name like
// "C:\MUSIC\SONG.WAV".
std::string restoredNameFor(std::string_view storedName);

// False for names that cannot be a file in the current directory: the
// empty name, "." and "..".
bool isPlainFileName(std::string_view name);

}  // namespace spq
