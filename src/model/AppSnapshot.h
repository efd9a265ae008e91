#pragma once

#include <QList>
#include <QString>

#include <optional>

// One dashboard figure, preformatted by the backend ("Rs 4.2L", "27").
struct Metric
{
    QString id;
    QString label;
    QString value;
    std::optional<QString> detail;

    friend bool operator==(const Metric &, const Metric &) = default;
};

// One entry of the business feed. `section` is matched against the section
// names as plain text; anything else is kept and belongs to no section.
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
Q_DECLARE_TYPEINFO(Metric, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(FeedItem, Q_RELOCATABLE_TYPE);

// The read-only document the backend serves. Replaced as a whole by every load;
// copying it is cheap because the lists are implicitly shared.
struct AppSnapshot
{
    QString ownerName;
    QString headline;
    QList<Metric> metrics;
    QList<FeedItem> items;

    // What the application shows before its first load has finished.
    static const AppSnapshot &empty();

    friend bool operator==(const AppSnapshot &, const AppSnapshot &) = default;
};

// Lets go of a feed. A large one is handed to the thread pool, so that freeing
// a million entries never stalls the UI thread; a list still shared elsewhere
// is handed over too, since whichever holder lets go last frees it.
void releaseInBackground(QList<FeedItem> &&items);
