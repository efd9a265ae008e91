#pragma once

#include "model/AppSection.h"
#include "state/NewEntries.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>

class AppSettings;
class DesktopNotifications;

// Tells the user in a notification of the desktop when new entries of the
// sections they chose arrived by a load they did not ask for themselves (the
// refresh timer, the network back, the start: entries that came while the
// application was closed); loads from F5 or Reconnect arrive before their
// eyes. One notification for all that one load brought, in place of the one
// before: one entry by its title and subtitle, several counted per section
// with up to three titles. "Open" (also a click on it) shows the first of
// them; "Mark as Seen" marks them seen. It is withdrawn once the user has
// seen every section it names.
class NewEntryNotifier : public QObject
{
    Q_OBJECT

public:
    using ShowEntry = std::function<void(AppSection, const QString &)>;
    // Whether the section is in front of the user now (the window active on
    // its screen): what arrives there is seen, not told.
    using InFront = std::function<bool(AppSection)>;

    NewEntryNotifier(NewEntries *newEntries, AppSettings *settings, DesktopNotifications *notifications,
                     ShowEntry showEntry, InFront inFront, QObject *parent = nullptr);

    // The notification's texts for `arrivals` (all of chosen sections).
    static QString summaryOf(const QList<NewEntries::Arrival> &arrivals);
    static QString bodyOf(const QList<NewEntries::Arrival> &arrivals);
    // "3 new Orders", "1 new Finance entry".
    static QString countOf(AppSection section, int count);

    // At most this many titles in the body of a notification of several.
    static constexpr int titlesShown = 3;

private:
    void arrived(LoadOrigin origin, const QList<NewEntries::Arrival> &arrivals);
    void actionInvoked(const QString &key);
    void sectionSeen(AppSection section);

    QPointer<NewEntries> m_newEntries;
    AppSettings *m_settings;
    DesktopNotifications *m_notifications;
    ShowEntry m_showEntry;
    InFront m_inFront;
    // What the notification shown is about.
    std::optional<NewEntries::Arrival> m_first;
    QSet<AppSection> m_unseen;
};
