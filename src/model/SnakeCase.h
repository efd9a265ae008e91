#pragma once

#include <string>
#include <string_view>

namespace PeerJson {

// "owner_name" -> "ownerName"; single words and all-underscore keys are kept as
// they are; leading and trailing underscores survive the conversion.
std::string convertFromSnakeCase(std::string_view key);

} // namespace PeerJson
