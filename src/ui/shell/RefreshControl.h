#pragma once

#include "state/NewEntries.h"

#include <QObject>

#include <optional>

class Announcer;
class AppViewModel;
class QProgressBar;
class QToolButton;

// The window's refresh and what it shows and says of every load: the
// refresh control (busy while a refresh runs), the toolbar's busy indicator
// and how much of the snapshot has arrived on it, and the announcements of
// loads starting and ending. The control's own visibility is the window's:
// it depends on the screen shown.
class RefreshControl : public QObject
{
    Q_OBJECT

public:
    RefreshControl(AppViewModel *viewModel, Announcer *announcer, QToolButton *button, QProgressBar *busy,
                   QObject *parent);

    bool isRefreshing() const { return m_refreshing; }
    // Reloads the state unless a refresh of this window runs already.
    void start();
    // Ends the running refresh once no load runs any more.
    void finishOnceLoaded();
    // Shows the state of the loads on the control and the indicator, which
    // is also up while `screenBusy`, and says what started or ended since.
    void update(bool screenBusy);
    // Shows how much of the snapshot has arrived on the indicator.
    void showProgress();

    // What is said of entries that arrived: "2 new in Orders, 1 new in Finance".
    static QString arrivalsText(const QList<NewEntries::Arrival> &arrivals);

Q_SIGNALS:
    // A refresh started or ended.
    void refreshingChanged();
    void finished();

private:
    void setRefreshing(bool refreshing);
    void announceLoads();
    void say(const QString &text);

    AppViewModel *m_viewModel;
    Announcer *m_announcer;
    QToolButton *m_button;
    QProgressBar *m_busy;
    quint64 m_seenLoad = 0; // the serial of the last outcome the announcements have taken in
    // A load was said to run and its end is still to be said.
    bool m_loadAnnounced = false;
    bool m_refreshFinishing = false;
    bool m_refreshing = false;
    // What a load the client started by itself brought new, said with its
    // end; that end waits while what is new is still being worked out.
    QString m_arrivals;
    std::optional<QString> m_waitingEnd;
};
