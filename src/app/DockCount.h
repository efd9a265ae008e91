#pragma once

#include <QDBusConnection>
#include <QObject>

#include <optional>

class NewEntries;

// The number of new entries on the application's launcher in the dock, as
// Ubuntu's dock, Dash to Dock, Plasma's task manager and Plank read it: the
// signal Update of com.canonical.Unity.LauncherEntry, for the application's
// desktop entry, with `count` and `count-visible` (false while nothing is
// new). Sent when the number changes, and once cleared on the way out.
class DockCount : public QObject
{
    Q_OBJECT

public:
    static constexpr QLatin1StringView objectPath{"/com/orvane/ERP/LauncherEntry"};
    static constexpr QLatin1StringView interface {
        "com.canonical.Unity.LauncherEntry"
    };

    explicit DockCount(NewEntries *entries, QObject *parent = nullptr);
    DockCount(NewEntries *entries, const QDBusConnection &bus, QObject *parent);
    ~DockCount() override;

    // The desktop entry the count belongs to, as the docks name it.
    static QString appUri();

private:
    void countsChanged();
    void send(int count);

    NewEntries *m_entries;
    QDBusConnection m_bus;
    std::optional<int> m_sent;
};
