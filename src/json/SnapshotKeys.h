#pragma once

#include "model/FeedItem.h"
#include "json/PeerJson.h"

#include <array>
#include <cstddef>
#include <string_view>

// The key names of the snapshot's records, as both of its readers match them.
namespace SnapshotKeys {

namespace detail {

consteval std::array<std::string_view, feedItemFieldCount> itemKeyNames()
{
    std::array<std::string_view, feedItemFieldCount> names{};
    size_t next = 0;
    forEachField([&](std::string_view name, const auto &) { names[next++] = name; }, FeedItemView{});
    return names;
}

} // namespace detail

inline constexpr PeerJson::KeySet snapshot{"ownerName", "headline", "metrics", "items"};
inline constexpr PeerJson::KeySet metric{"id", "label", "value", "detail"};
// An entry's keys are its fields' names, in the order of the fields.
inline constexpr PeerJson::KeySet<feedItemFieldCount> item{detail::itemKeyNames()};

} // namespace SnapshotKeys
