#include "ui/shell/RefreshControl.h"

#include "state/AppViewModel.h"
#include "ui/shell/Announcer.h"
#include "ui/views/LoadingView.h"
#include "ui/views/OfflineBanner.h"

#include <QProgressBar>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

RefreshControl::RefreshControl(AppViewModel *viewModel, Announcer *announcer, QToolButton *button, QProgressBar *busy,
                               QObject *parent)
    : QObject(parent)
    , m_viewModel(viewModel)
    , m_announcer(announcer)
    , m_button(button)
    , m_busy(busy)
{
    NewEntries *entries = m_viewModel->newEntries();
    connect(entries, &NewEntries::arrived, this, [this](LoadOrigin origin, const QList<NewEntries::Arrival> &arrivals) {
        if (origin != LoadOrigin::user)
            m_arrivals = arrivalsText(arrivals);
    });
    connect(entries, &NewEntries::settled, this, [this] {
        if (m_waitingEnd)
            say(*std::exchange(m_waitingEnd, std::nullopt));
    });
}

QString RefreshControl::arrivalsText(const QList<NewEntries::Arrival> &arrivals)
{
    QStringList parts;
    for (const AppSection section : AppSection::allCases()) {
        const auto count = std::count_if(arrivals.cbegin(), arrivals.cend(),
                                         [section](const NewEntries::Arrival &a) { return a.section == section; });
        if (count > 0)
            parts << tr("%1 new in %2").arg(QString::number(count), section.title());
    }
    return parts.join(u", "_s);
}

// Says `text`, and what the load brought new after it.
void RefreshControl::say(const QString &text)
{
    const QString arrivals = std::exchange(m_arrivals, QString());
    if (arrivals.isEmpty())
        m_announcer->announce(text);
    else
        m_announcer->announce(text + u' ' + arrivals + u'.');
}

void RefreshControl::start()
{
    if (m_refreshing)
        return;
    setRefreshing(true);
    // The refresh is done once the snapshot is in; the update check that
    // follows it ends in its own time and holds nothing up.
    QCoro::connect(m_viewModel->load(), this, [] {});
}

void RefreshControl::finishOnceLoaded()
{
    if (!m_refreshing || m_viewModel->isAnyLoadRunning())
        return;
    m_refreshFinishing = true;
    setRefreshing(false);
    Q_EMIT finished();
}

void RefreshControl::setRefreshing(bool refreshing)
{
    m_refreshing = refreshing;
    m_button->setProperty("busy", refreshing);
    Q_EMIT refreshingChanged();
}

void RefreshControl::update(bool screenBusy)
{
    // Busy while a refresh runs, except where it has the focus: disabled, it
    // would hand the focus on and screen readers would read some other
    // control mid-refresh. Its clicks are ignored until the refresh returns.
    m_button->setEnabled(!m_refreshing || m_button->hasFocus());
    // The busy indicator follows every load, whoever started it.
    m_busy->setVisible(m_refreshing || m_viewModel->isAnyLoadRunning() || screenBusy);
    announceLoads();
}

void RefreshControl::showProgress()
{
    const auto &progress = m_viewModel->loadProgress();
    LoadingView::showProgress(m_busy, progress);
    const QString shown = LoadingView::progressText(progress);
    m_busy->setToolTip(shown);
    m_busy->setAccessibleDescription(shown);
}

// A load is said when it starts and how it ended when the last one ends,
// whoever started them; the end of a refresh of this window is said even if
// it ended before its start was seen. A load the client started by itself
// (the refresh timer, the network back) is said only when it ends in news:
// new figures or a failure, not "nothing changed".
void RefreshControl::announceLoads()
{
    const bool running = m_viewModel->isAnyLoadRunning();
    const std::optional<LoadOrigin> origin = m_viewModel->runningLoad();
    const bool background = origin && isBackground(*origin);
    const std::optional<LoadOutcome> &last = m_viewModel->lastLoad();
    const quint64 finished = last ? last->serial : 0;
    const bool finishedUnseen = finished != m_seenLoad;
    m_seenLoad = finished;
    if (running && !background && !m_loadAnnounced) {
        m_loadAnnounced = true;
        m_announcer->announce(LoadingView::text());
        return;
    }
    if (running)
        return;
    const bool backgroundNews = finishedUnseen && isBackground(last->origin) && !last->changedNothing();
    if (!m_loadAnnounced && !m_refreshFinishing && !backgroundNews)
        return;
    m_loadAnnounced = false;
    m_refreshFinishing = false;
    QString text = tr("Up to date with the backend.");
    if (m_viewModel->isOffline()) {
        const QString message = m_viewModel->errorMessage().value_or(QString());
        const QString banner = OfflineBanner::textFor(m_viewModel->offlineFiguresReceived());
        text = message.isEmpty() ? banner : banner + u' ' + message;
    }
    // What a load the client started by itself brought new is said with it, once known.
    if (last && last->origin != LoadOrigin::user && !m_viewModel->newEntries()->isSettled())
        m_waitingEnd = text;
    else
        say(text);
}
