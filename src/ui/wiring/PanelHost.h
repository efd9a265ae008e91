#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

// Whether the desktop has a panel that shows the status items of
// applications: a StatusNotifierWatcher on the session bus with a host
// registered with it, the way KDE's, Xfce's, LXQt's and GNOME's AppIndicator
// panels publish one. Followed as panels come, go and restart; where no
// session bus answers there is no panel.
class PanelHost : public QObject
{
    Q_OBJECT

public:
    static constexpr QLatin1StringView watcherService{"org.kde.StatusNotifierWatcher"};
    static constexpr QLatin1StringView watcherPath{"/StatusNotifierWatcher"};
    static constexpr QLatin1StringView watcherInterface{"org.kde.StatusNotifierWatcher"};

    // Asks `bus` (the session bus unless given) without waiting for the answer.
    explicit PanelHost(QObject *parent = nullptr);
    PanelHost(const QDBusConnection &bus, QObject *parent);

    bool isPresent() const { return m_present; }
    // The bus has answered the first question (or there is no bus): until
    // then isPresent() is false for want of an answer.
    bool isSettled() const { return m_settled; }

Q_SIGNALS:
    void presenceChanged();
    // Once, after the first answer.
    void settled();

private Q_SLOTS:
    void hostsChanged();

private:
    void ask();
    void answered(QDBusPendingCallWatcher *call, quint64 question);
    void setPresent(bool present);

    QDBusConnection m_bus;
    QDBusServiceWatcher *m_watcher = nullptr;
    bool m_present = false;
    bool m_settled = false;
    // Only the answer to the question asked last counts.
    quint64 m_question = 0;
};
