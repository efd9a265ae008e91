/*
 * Answers questions about a section from one static table indexed by the enum value. Raw names,
 * icons and nouns come out as stored, while on-screen texts go through the translator at each
 * call. Entries are gathered through the position lists of the snapshot's feed, so the code here
 * neither scans the feed nor compares section texts for them.
 */
#include "model/AppSection.h"

#include "model/AppSnapshot.h"

#include <QCoreApplication>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The interface texts are whole sentences per section, so that each language
// can say them its own way; they are translated when shown.
struct SectionInfo
{
    QString name;
    QString icon;
    QString noun;
    // These stay untranslated keys: the table is built once, so a translated text stored here
    // would keep the language of that moment.
    const char *title;
    const char *placeholderTitle;
    const char *placeholderDescription;
    const char *exportActionText;
};

const SectionInfo &info(AppSection::Case c)
{
    // Rows must stand in the order of AppSection::Case, since the enum value is the index: finance
    // is 2 and takes the third row. A new case needs a row here, a larger array size and an entry
    // in allCases().
    static const std::array<SectionInfo, 4> table{{
        {u"Orders"_s, u"shippingbox"_s, u"Order"_s, QT_TRANSLATE_NOOP("AppSection", "Orders"),
         QT_TRANSLATE_NOOP("AppSection", "No Orders yet"),
         QT_TRANSLATE_NOOP("AppSection", "New orders will appear here."),
         QT_TRANSLATE_NOOP("AppSection", "Export Orders as CSV…")},
        {u"Inventory"_s, u"square.stack.3d.up"_s, u"Item"_s, QT_TRANSLATE_NOOP("AppSection", "Inventory"),
         QT_TRANSLATE_NOOP("AppSection", "No Items yet"),
         QT_TRANSLATE_NOOP("AppSection", "New items will appear here."),
         QT_TRANSLATE_NOOP("AppSection", "Export Inventory as CSV…")},
        {u"Finance"_s, u"indianrupeesign.circle"_s, u"Entry"_s, QT_TRANSLATE_NOOP("AppSection", "Finance"),
         QT_TRANSLATE_NOOP("AppSection", "No Entries yet"),
         QT_TRANSLATE_NOOP("AppSection", "New entries will appear here."),
         QT_TRANSLATE_NOOP("AppSection", "Export Finance as CSV…")},
        {u"Vendors"_s, u"building.2"_s, u"Vendor"_s, QT_TRANSLATE_NOOP("AppSection", "Vendors"),
         QT_TRANSLATE_NOOP("AppSection", "No Vendors yet"),
         QT_TRANSLATE_NOOP("AppSection", "New vendors will appear here."),
         QT_TRANSLATE_NOOP("AppSection", "Export Vendors as CSV…")},
    }};
    return table[c];
}

} // namespace

const std::array<AppSection, 4> &AppSection::allCases()
{
    static const std::array<AppSection, 4> cases{orders, inventory, finance, vendors};
    return cases;
}

std::optional<AppSection> AppSection::fromRawValue(const QString &name)
{
    for (AppSection section : allCases()) {
        if (section.rawValue() == name)
            return section;
    }
    return std::nullopt;
}

QString AppSection::rawValue() const
{
    return info(m_case).name;
}

QString AppSection::title() const
{
    return QCoreApplication::translate("AppSection", info(m_case).title);
}

QString AppSection::placeholderTitle() const
{
    return QCoreApplication::translate("AppSection", info(m_case).placeholderTitle);
}

QString AppSection::placeholderDescription() const
{
    return QCoreApplication::translate("AppSection", info(m_case).placeholderDescription);
}

QString AppSection::exportActionText() const
{
    return QCoreApplication::translate("AppSection", info(m_case).exportActionText);
}

QString AppSection::iconName() const
{
    return info(m_case).icon;
}

QString AppSection::singularNoun() const
{
    return info(m_case).noun;
}

QList<FeedItem> AppSection::items(const AppSnapshot &snapshot) const
{
    // The size of the whole feed is an upper bound for one section's count, so this limit cuts
    // nothing off.
    return items(snapshot, snapshot.items.size());
}

QList<FeedItem> AppSection::items(const AppSnapshot &snapshot, qsizetype limit) const
{
    const QList<qsizetype> &found = positions(snapshot);
    // A negative limit gives an empty list and one beyond the section gives all of it: with 3
    // entries, a limit of 5 yields 3 and -1 yields 0.
    const qsizetype count = std::clamp<qsizetype>(limit, 0, found.size());
    QList<FeedItem> result;
    result.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        result.append(snapshot.items.at(found.at(i)));
    return result;
}

// Passes on the feed's list by reference, so the snapshot must outlive its use.
const QList<qsizetype> &AppSection::positions(const AppSnapshot &snapshot) const
{
    return snapshot.items.positions(*this);
}
