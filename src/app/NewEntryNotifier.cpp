/*
 * Turns what one load brought into a single desktop notification and acts on the user's answer to
 * it. arrived() filters the arrivals, keeps the first one and the set of their sections, then
 * shows the texts built by summaryOf() and bodyOf(). actionInvoked() works from that kept state,
 * and sectionSeen() strikes sections off it until none is left and the notification is withdrawn.
 * Closing the notification clears the state, so an action that comes afterwards finds nothing to
 * act on.
 */
#include "app/NewEntryNotifier.h"

#include "app/DesktopNotifications.h"
#include "stores/AppSettings.h"

using namespace Qt::StringLiterals;

namespace {

const QString defaultAction = u"default"_s;
const QString openAction = u"open"_s;
const QString seenAction = u"seen"_s;

} // namespace

NewEntryNotifier::NewEntryNotifier(NewEntries *newEntries, AppSettings *settings, DesktopNotifications *notifications,
                                   ShowEntry showEntry, InFront inFront, QObject *parent)
    : QObject(parent)
    , m_newEntries(newEntries)
    , m_settings(settings)
    , m_notifications(notifications)
    , m_showEntry(std::move(showEntry))
    , m_inFront(std::move(inFront))
{
    connect(m_newEntries, &NewEntries::arrived, this, &NewEntryNotifier::arrived);
    connect(m_newEntries, &NewEntries::sectionSeen, this, &NewEntryNotifier::sectionSeen);
    connect(m_notifications, &DesktopNotifications::actionInvoked, this, &NewEntryNotifier::actionInvoked);
    connect(m_notifications, &DesktopNotifications::closed, this, [this] {
        m_first.reset();
        m_unseen.clear();
    });
}

QString NewEntryNotifier::countOf(AppSection section, int count)
{
    // The English source is the plural, which Qt shows when no catalogue is
    // loaded; the one is a text of its own, as English says it differently.
    switch (section.value()) {
    case AppSection::orders:
        return count == 1 ? tr("1 new order") : tr("%n new Orders", nullptr, count);
    case AppSection::inventory:
        return count == 1 ? tr("1 new Inventory item") : tr("%n new Inventory items", nullptr, count);
    case AppSection::finance:
        return count == 1 ? tr("1 new Finance entry") : tr("%n new Finance entries", nullptr, count);
    case AppSection::vendors:
        return count == 1 ? tr("1 new vendor") : tr("%n new Vendors", nullptr, count);
    }
    return {};
}

// Counts follow the order of AppSection::allCases(), not that of arrival, and sections without
// arrivals are left out. Two orders and one vendor give "2 new Orders" and "1 new vendor", joined
// by a middle dot.
QString NewEntryNotifier::summaryOf(const QList<NewEntries::Arrival> &arrivals)
{
    if (arrivals.size() == 1)
        return arrivals.constFirst().title;
    QStringList counts;
    for (AppSection section : AppSection::allCases()) {
        const auto count = std::count_if(arrivals.cbegin(), arrivals.cend(),
                                         [section](const NewEntries::Arrival &a) { return a.section == section; });
        if (count > 0)
            counts.append(countOf(section, int(count)));
    }
    return counts.join(u" \u00B7 "_s);
}

QString NewEntryNotifier::bodyOf(const QList<NewEntries::Arrival> &arrivals)
{
    if (arrivals.size() == 1)
        return arrivals.constFirst().subtitle;
    QStringList titles;
    for (qsizetype i = 0; i < std::min<qsizetype>(arrivals.size(), titlesShown); ++i)
        titles.append(arrivals.at(i).title);
    // Three arrivals fill the body exactly and get no ellipsis; five give three titles and the
    // ellipsis on a fourth line.
    if (arrivals.size() > titlesShown)
        titles.append(u"\u2026"_s);
    return titles.join(u'\n');
}

void NewEntryNotifier::arrived(LoadOrigin origin, const QList<NewEntries::Arrival> &arrivals)
{
    if (origin == LoadOrigin::user)
        return;
    const QList<AppSection> chosen = m_settings->notifyNewEntries();
    QList<NewEntries::Arrival> told;
    for (const NewEntries::Arrival &arrival : arrivals) {
        // Seen already, or in front of the user as it comes.
        if (chosen.contains(arrival.section) && m_newEntries && m_newEntries->isNew(arrival.section, arrival.id)
            && !m_inFront(arrival.section))
            told.append(arrival);
    }
    // Leaves an earlier notification and its kept state as they are.
    if (told.isEmpty())
        return;
    // Replaced together, as the new notification takes the place of the one before: sections of
    // the old one no longer count.
    m_first = told.constFirst();
    m_unseen.clear();
    for (const NewEntries::Arrival &arrival : std::as_const(told))
        m_unseen.insert(arrival.section);
    const QString open = tr("Open");
    m_notifications->show(
        {summaryOf(told), bodyOf(told), {defaultAction, open, openAction, open, seenAction, tr("Mark as Seen")}});
}

void NewEntryNotifier::actionInvoked(const QString &key)
{
    if (!m_first)
        return;
    if (key == defaultAction || key == openAction) {
        // A copy, because showing the entry can mark its section seen, and sectionSeen() would
        // then reset m_first while the callback still holds a reference into it.
        const NewEntries::Arrival first = *m_first;
        m_showEntry(first.section, first.id);
    } else if (key == seenAction && m_newEntries) {
        // values() makes a list of its own: sectionSeen() removes from m_unseen, which must not
        // happen to the container being looped over.
        for (AppSection section : m_unseen.values())
            m_newEntries->markSeen(section);
        m_notifications->withdraw();
    }
}

void NewEntryNotifier::sectionSeen(AppSection section)
{
    // remove() is false for a section the notification doesn't name. With orders and finance
    // named, seeing orders leaves it up and seeing finance then withdraws it.
    if (!m_unseen.remove(section) || !m_unseen.isEmpty())
        return;
    m_first.reset();
    m_notifications->withdraw();
}
