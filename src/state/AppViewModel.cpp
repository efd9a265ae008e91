#include "state/AppViewModel.h"

#include "model/DemoData.h"
#include "net/AppSettings.h"
#include "net/HttpExchange.h"
#include "net/NetworkReachability.h"
#include "net/NetworkSession.h"
#include "update/UpdateService.h"

#include <qcoro/qcorosignal.h>

namespace {

bool isTrimmed(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 0x0A && u <= 0x0D) || u == 0x85)
        return true;
    switch (c.category()) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

QString trimmedAddress(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text[begin]))
        ++begin;
    while (end > begin && isTrimmed(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

AppViewModel::Services AppViewModel::Services::production()
{
    return Services{NetworkSession::shared(), APIClient::defaultTimeout, UpdateService::Config::production()};
}

AppViewModel::AppViewModel(QObject *parent)
    : AppViewModel(Services::production(), parent)
{
}

AppViewModel::AppViewModel(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_snapshot(AppSnapshot::empty())
    , m_settings(new AppSettings(this))
{
}

NetworkReachability *AppViewModel::reachability()
{
    // Loading the system's reports asks the system bus: not before the first
    // load, which starts once the window is on screen.
    if (!m_reachability) {
        m_reachability = new NetworkReachability(this);
        // After the system reported a network change, kept connections may
        // be dead (a VPN that dropped): the next load starts on a fresh one
        // and names the outage at once instead of waiting for its time-out.
        connect(m_reachability, &NetworkReachability::reachabilityChanged, this, [this] {
            HttpExchange::renewConnections(m_services.session);
            if (m_services.updates.session != m_services.session)
                HttpExchange::renewConnections(m_services.updates.session);
        });
    }
    return m_reachability;
}

AppViewModel::~AppViewModel()
{
    releaseInBackground(std::move(m_snapshot.items));
}

std::optional<APIClient> deriveClient(const QString &address, QNetworkAccessManager *session,
                                      std::chrono::milliseconds timeout)
{
    const QString trimmed = trimmedAddress(address);
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return APIClient(url, session, timeout);
}

std::optional<APIClient> AppViewModel::client() const
{
    return deriveClient(m_settings->baseURL(), m_services.session, m_services.snapshotTimeout);
}

void AppViewModel::assignSnapshot(AppSnapshot snapshot)
{
    Q_EMIT objectWillChange();
    AppSnapshot old = std::exchange(m_snapshot, std::move(snapshot));
    releaseInBackground(std::move(old.items));
}

QCoro::Task<> AppViewModel::load()
{
    // The state may be destroyed while a load waits; nothing is touched then.
    const QPointer<AppViewModel> self(this);

    // The load started last decides what is shown. One still running is
    // cancelled: its answer, even one that arrives later, never replaces a
    // newer one, and its body is neither read further nor decoded.
    const quint64 serial = ++m_loadSerial;
    if (m_currentLoad)
        m_currentLoad->deleteLater();
    m_currentLoad = new QObject(this);
    const QPointer<QObject> token = m_currentLoad;

    assign(m_isLoading, true);
    assign(m_loadsRunning, m_loadsRunning + 1);
    assign(m_errorMessage, std::nullopt);

    // The address's password may still be on its way from the desktop's
    // secret store (within its time-out): the load waits for it.
    if (m_settings->isSecretPending()) {
        co_await qCoro(m_settings, &AppSettings::secretSettled);
        if (!self)
            co_return;
    }
    const QString address = m_settings->baseURL();
    reachability();

    setLoadProgress(LoadProgress{}, true);
    auto progress = [self, serial](qint64 received, std::optional<qint64> total) {
        if (self && serial == self->m_loadSerial)
            self->setLoadProgress(LoadProgress{received, total}, total && received >= *total);
    };

    std::optional<FetchError> failure;
    std::optional<AppSnapshot> fetched;
    if (const auto api = client()) {
        auto result = co_await api->fetchSnapshot(token, progress);
        if (!self)
            co_return;
        if (result)
            fetched = std::move(result).value();
        else
            failure = std::move(result).error();
    } else {
        failure = APIClientError::invalidBaseURL();
    }

    if (serial != m_loadSerial) {
        // Superseded: the newer load makes every assignment, the update check included.
        if (fetched)
            releaseInBackground(std::move(fetched->items));
        assign(m_loadsRunning, m_loadsRunning - 1);
        co_return;
    }
    setLoadProgress(std::nullopt, true);
    if (failure) {
        assignSnapshot(DemoData::snapshot());
        assign(m_isOffline, true);
        assign(m_errorMessage, ::errorMessage(*failure));
    } else {
        assignSnapshot(std::move(*fetched));
        assign(m_isOffline, false);
    }
    assign(m_hasLoaded, true);
    assign(m_loadedAddress, std::optional(address));
    // The connection's state and the refresh follow the snapshot; the update
    // check ends in its own time.
    assign(m_loadsRunning, m_loadsRunning - 1);

    co_await checkForUpdates();
    if (!self || serial != m_loadSerial)
        co_return;
    assign(m_isLoading, false);
}

void AppViewModel::setLoadProgress(std::optional<LoadProgress> progress, bool always)
{
    constexpr qint64 interval = 100; // ms
    const bool due = always || !m_sinceProgress.isValid() || m_sinceProgress.elapsed() >= interval;
    m_loadProgress = std::move(progress);
    if (!due)
        return;
    m_sinceProgress.start();
    Q_EMIT loadProgressChanged();
}

bool AppViewModel::checksForUpdates() const
{
    return m_services.updates.namesAppcast();
}

QCoro::Task<> AppViewModel::checkForUpdates()
{
    const QPointer<AppViewModel> self(this);
    // As with loads, the check started last decides.
    const quint64 serial = ++m_checkSerial;
    assign(m_checksRunning, m_checksRunning + 1);
    UpdateService::CheckOutcome outcome = co_await UpdateService::checkAppcast(m_services.updates);
    if (!self)
        co_return;
    if (serial == m_checkSerial) {
        assign(m_update, std::move(outcome.update));
        assign(m_didCheckUpdates, true);
        assign(m_updateCheck, std::optional(outcome.result));
    }
    assign(m_checksRunning, m_checksRunning - 1);
}
