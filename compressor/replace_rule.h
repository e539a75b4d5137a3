// Whether spqpack may save its packed file under a name that something
// holds already. Packing the same recording again replaces its packed file;
// anything else there (a WAV file named with -o, the packed file of another
// recording whose name was cut at the same '.') is kept unless -f is given
// or the user says yes at a terminal.
#pragma once

#include <string>
#include <string_view>

namespace spq {

enum class Saving {
  Free,     // nothing holds the name: saved only if nothing takes it meanwhile
  Replace,  // what the name holds may be replaced
  Refused,  // kept; the reason is written on standard error
};

// How the output name may be saved for a run that stores storedName: Free
// when nothing is there; Replace with force, for a packed or coded file that
// stores a name of the same last component (restoredNameFor), or after a
// yes at a terminal; Refused otherwise. Throws FileError (Open) as
// OutputFile would for a name that cannot be saved (a directory, a device),
// before any question.
Saving savingFor(const std::string& name, std::string_view storedName, bool force);

}  // namespace spq
