#pragma once

#include <string>
#include <string_view>

namespace PeerJson {

// "owner_name" -> "ownerName"; single words and all-underscore keys are kept as
// they are; leading and trailing underscores survive the conversion.
std::string convertFromSnakeCase(std::string_view key);

// Whether a key has an underscore, and so may change when converted.
constexpr bool hasUnderscore(std::string_view key)
{
    return key.find('_') != std::string_view::npos;
}

} // namespace PeerJson
