#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// One entry of the business feed, as a value: what a row shows, a test
// compares, an export writes. A snapshot stores its entries more compactly
// (see Feed) and hands out these on request. `section` is matched against the
// section names as plain text; anything else is kept and belongs to no section.
struct FeedItem
{
    QString id;
    QString section;
    QString title;
    QString subtitle;
    std::optional<QString> meta;
    std::optional<QString> badge;
    std::optional<bool> unread; // absent and false both mean "read"

    bool isUnread() const { return unread.value_or(false); }

    friend bool operator==(const FeedItem &, const FeedItem &) = default;
};

// Texts and flags hold no pointers into themselves: lists of records grow by
// moving their bytes, not by constructing each record anew.
Q_DECLARE_TYPEINFO(FeedItem, Q_RELOCATABLE_TYPE);
