// The listing of packed and coded files (spqunpack -l, spqz -l): one line
// on standard output per file, with what its header stores, its sizes and
// whether it is complete, as its header, its size and (for a coded file)
// its trailer tell it; nothing is decoded but what a stream needs to find
// its end, and nothing is written.
//
//   ch   rate     duration      factor        packed         coded   ratio  state      file stored
//   name
//    2  44100     0:03.250          16        573576        201234   0.351  complete   a.SPQZ a.wav
#pragma once

#include <string>
#include <vector>

namespace spq {

// Lists each of names ("-" is standard input), then, for more than one, a
// line of totals. A file that cannot be read or is no packed or coded file
// is reported on standard error and left out. Returns the exit status: 1
// when any file was left out. Throws FileError (Write) when standard output
// cannot be written, std::bad_alloc.
int listPackedFiles(const std::vector<std::string>& names);

}  // namespace spq
