#pragma once

#include "model/PeerJson.h"

// The key names of the snapshot's records, as both of its readers match them.
namespace SnapshotKeys {

inline constexpr PeerJson::KeySet snapshot{"ownerName", "headline", "metrics", "items"};
inline constexpr PeerJson::KeySet metric{"id", "label", "value", "detail"};
inline constexpr PeerJson::KeySet item{"id", "section", "title", "subtitle", "meta", "badge", "unread"};

} // namespace SnapshotKeys
