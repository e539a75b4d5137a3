#include "name_field.h"

#include <algorithm>

namespace spq {

NameField::NameField(std::string_view name) {
  // A zero byte ends the name as the system sees it.
  const std::string_view used = name.substr(0, std::min(name.find('\0'), bytes_.size()));
  std::copy(used.begin(), used.end(), bytes_.begin());
}

std::optional<std::string> NameField::outputName() const {
  const auto end = std::find(bytes_.begin(), bytes_.end(), std::uint8_t{0});
  const auto dot = std::find(bytes_.begin(), end, static_cast<std::uint8_t>('.'));
  if (dot == end) return std::nullopt;
  std::string name(bytes_.begin(), dot);
  name += packed::kExtension;
  return name;
}

}  // namespace spq
