#include "name_field.h"

#include <algorithm>

namespace spq {

NameField::NameField(std::string_view name) {
  // A zero byte ends the name as the system sees it.
  std::string_view used = name.substr(0, name.find('\0'));
  if (used.size() > bytes_.size()) {
    const std::size_t slash = used.rfind('/');
    if (slash != std::string_view::npos) used.remove_prefix(slash + 1);
  }
  used = used.substr(0, bytes_.size());
  std::copy(used.begin(), used.end(), bytes_.begin());
}

}  // namespace spq
