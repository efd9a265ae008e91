#pragma once

// Feed entries for tests, made from their identity: "Title o1",
// "Subtitle of o1", with meta, badge and unread only where a test needs them.

#include "model/FeedItem.h"

#include <optional>

inline FeedItem feedItem(const QString &id, const QString &section, std::optional<QString> meta = {},
                         std::optional<QString> badge = {}, std::optional<bool> unread = {})
{
    using namespace Qt::StringLiterals;
    return FeedItem{id, section, u"Title "_s + id, u"Subtitle of "_s + id, std::move(meta), std::move(badge), unread};
}
