/*
 * Derives the packed file's path from the input path by string work alone, never consulting the
 * file system.
 */
#include "packed_name.h"

#include "codec/packed_format.h"

namespace spq {

std::optional<std::string> packedNameFor(std::string_view inputName) {
  const std::size_t slash = inputName.rfind('/');
  const std::size_t fileStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string_view fileName = inputName.substr(fileStart);
  // "." and ".." name directories, not files whose base name is empty.
  if (fileName == "." || fileName == "..") return std::nullopt;
  const std::size_t dot = fileName.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  // dot counts from fileStart, hence the sum: d/x.wav has fileStart 2 and dot 1, so "d/x" is kept.
  std::string name(inputName.substr(0, fileStart + dot));
  name += packed::kExtension;
  return name;
}

}  // namespace spq
