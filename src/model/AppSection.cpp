#include "model/AppSection.h"

using namespace Qt::StringLiterals;

namespace {

struct SectionInfo
{
    QString name;
    QString icon;
    QString noun;
};

const SectionInfo &info(AppSection::Case c)
{
    static const std::array<SectionInfo, 4> table{{
        {u"Orders"_s, u"shippingbox"_s, u"Order"_s},
        {u"Inventory"_s, u"square.stack.3d.up"_s, u"Item"_s},
        {u"Finance"_s, u"indianrupeesign.circle"_s, u"Entry"_s},
        {u"Vendors"_s, u"building.2"_s, u"Vendor"_s},
    }};
    return table[c];
}

// The reader gives entries the sections' own name strings, so a match is
// usually found by address, without comparing characters.
bool sameText(const QString &text, const QString &name)
{
    return text.size() == name.size() && (text.constData() == name.constData() || text == name);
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
    return items(snapshot, snapshot.items.size());
}

QList<FeedItem> AppSection::items(const AppSnapshot &snapshot, qsizetype limit) const
{
    const QString &name = info(m_case).name;
    QList<FeedItem> result;
    for (const FeedItem &item : snapshot.items) {
        if (result.size() >= limit)
            break;
        if (sameText(item.section, name))
            result.append(item);
    }
    return result;
}

QList<qsizetype> AppSection::positions(const AppSnapshot &snapshot) const
{
    const QString &name = info(m_case).name;
    QList<qsizetype> result;
    for (qsizetype i = 0; i < snapshot.items.size(); ++i) {
        if (sameText(snapshot.items[i].section, name))
            result.append(i);
    }
    return result;
}
