#pragma once

#include "model/FeedItem.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

struct AppSnapshot;

// The four fixed business sections. A feed entry belongs to a section only
// through the exact text of its `section` field.
class AppSection
{
public:
    enum Case { orders, inventory, finance, vendors };

    constexpr AppSection(Case c)
        : m_case(c)
    {
    }

    // The sections in display order: Orders, Inventory, Finance, Vendors.
    static const std::array<AppSection, 4> &allCases();

    // Exact match of the name, case included; anything else is no section.
    static std::optional<AppSection> fromRawValue(const QString &name);

    Case value() const { return m_case; }
    QString rawValue() const; // the name entries carry in `section`; never translated
    QString title() const;    // the name on screen, in the user's language
    // What the section's screen says while it has no entries: "No Orders yet",
    // "New orders will appear here."
    QString placeholderTitle() const;
    QString placeholderDescription() const;
    QString exportActionText() const; // "Export Orders as CSV…"
    QString id() const { return rawValue(); }
    QString iconName() const;     // an icon of the application's icon set
    QString singularNoun() const; // the word for one entry

    // The snapshot's entries of this section, in snapshot order.
    QList<FeedItem> items(const AppSnapshot &snapshot) const;
    // The first `limit` entries only.
    QList<FeedItem> items(const AppSnapshot &snapshot, qsizetype limit) const;
    // Where the entries stand in the snapshot's feed, instead of copies of
    // them: a long list shows the feed's own entries. Recorded when the feed
    // was built, so asking costs nothing.
    const QList<qsizetype> &positions(const AppSnapshot &snapshot) const;

    friend bool operator==(AppSection, AppSection) = default;

private:
    Case m_case;
};

inline size_t qHash(AppSection section, size_t seed = 0)
{
    return qHash(section.rawValue(), seed);
}
