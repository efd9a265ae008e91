#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <optional>
#include <string_view>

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

// The same entry with its texts as UTF-8 bytes that lie elsewhere (in a
// document being read, in a feed): what a reader hands to Feed::Builder and
// what a feed hands out without decoding anything. Valid as long as the
// bytes it views.
struct FeedItemView
{
    std::string_view id;
    std::string_view section;
    std::string_view title;
    std::string_view subtitle;
    std::optional<std::string_view> meta;
    std::optional<std::string_view> badge;
    std::optional<bool> unread;

    friend bool operator==(const FeedItemView &, const FeedItemView &) = default;
};

// Every field of an entry with its key name, in declaration order: the one
// list that the readers' key names, the writer and the conversions between
// the two forms above follow. `visit(name, field of each item...)` is called
// once per field. A field of type `T` is required, `std::optional<T>` is
// optional; a text is a text, a flag is `bool`.
template<typename Visit, typename... Items>
constexpr void forEachField(Visit &&visit, Items &&...items)
{
    visit(std::string_view("id"), items.id...);
    visit(std::string_view("section"), items.section...);
    visit(std::string_view("title"), items.title...);
    visit(std::string_view("subtitle"), items.subtitle...);
    visit(std::string_view("meta"), items.meta...);
    visit(std::string_view("badge"), items.badge...);
    visit(std::string_view("unread"), items.unread...);
}

// How many fields an entry has.
inline constexpr size_t feedItemFieldCount = [] {
    size_t count = 0;
    forEachField([&count](std::string_view, const auto &) { ++count; }, FeedItemView{});
    return count;
}();
