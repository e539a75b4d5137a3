// The name of the packed file that spqpack writes for an input name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace spq {

// The input name with its file name cut at that name's first '.' and ".SPQ"
// appended; the directory part (up to the last '/') is kept whole, so the
// packed file lands next to the input: song.wav gives song.SPQ, a.b.wav
// a.SPQ, ../d/x.wav ../d/x.SPQ and dir.d/x.wav dir.d/x.SPQ. A file name
// without '.' (or one that is "." or "..", or empty) gives no packed name.
// Names of any length are looked at whole.
std::optional<std::string> packedNameFor(std::string_view inputName);

}  // namespace spq
