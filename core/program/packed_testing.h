// The test of packed and coded files (spqunpack -t, spqz -t): each file is
// checked and nothing is written. A packed (.SPQ) file, which has no
// checksum, by its magic, its header and its length; a coded (.SPQZ) file by
// decoding it whole with its check, then as the packed file it restores.
#pragma once

#include <string>
#include <vector>

namespace spq {

// Tests each of names ("-" is standard input); a file that is damaged or cut
// short, or cannot be read, gets one line on standard error that names it
// and says what is wrong. Returns the exit status: 1 when any file has
// such a line, 0 (and nothing written) otherwise. Throws std::bad_alloc.
int testPackedFiles(const std::vector<std::string>& names);

}  // namespace spq
