#include "state/AppViewModel.h"

#include "model/DemoData.h"
#include "state/NetworkWatch.h"
#include "state/NewEntries.h"
#include "stores/AppSettings.h"
#include "update/UpdateService.h"

#include <qcoro/qcorosignal.h>

AppViewModel::AppViewModel(QObject *parent)
    : AppViewModel(Services::production(), parent)
{
}

AppViewModel::AppViewModel(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_snapshot(AppSnapshot::empty())
    , m_settings(new AppSettings(this))
    , m_newEntries(new NewEntries(this))
    , m_kept(new KeptSnapshot(this))
{
    connect(m_settings, &AppSettings::offlineFiguresChanged, this, &AppViewModel::followOfflineChoice);
    // A place for the figures that others could change is said where a failed keep is.
    connect(m_kept, &KeptSnapshot::placeRefused, this, [this](const QString &words) {
        if (keepsLastFigures() && m_keepProblem != words)
            assign(m_keepProblem, std::optional(words));
    });
}

AppViewModel::~AppViewModel()
{
    releaseInBackground(std::move(m_snapshot.items));
}

std::optional<APIClient> AppViewModel::client() const
{
    return deriveClient(m_settings->baseURL(), m_services.session, m_services.snapshotTimeout);
}

std::optional<QString> AppViewModel::loadedAddress() const
{
    return m_lastLoad ? std::optional(m_lastLoad->address) : std::nullopt;
}

std::optional<LoadOrigin> AppViewModel::runningLoad() const
{
    return m_loadsRunning > 0 ? std::optional(m_newestOrigin) : std::nullopt;
}

std::optional<QDateTime> AppViewModel::offlineFiguresReceived() const
{
    if (!m_isOffline || !m_backend || !m_backend->shown)
        return std::nullopt;
    return m_backend->source.receivedAt;
}

bool AppViewModel::keepsLastFigures() const
{
    return m_settings->offlineFigures() == AppSettings::OfflineFigures::lastReceived;
}

void AppViewModel::showBackend(BackendSnapshot backend)
{
    Q_EMIT objectWillChange();
    backend.shown = true;
    AppSnapshot old = std::exchange(m_snapshot, backend.snapshot);
    m_backend = std::move(backend);
    releaseInBackground(std::move(old.items));
}

void AppViewModel::showSample()
{
    Q_EMIT objectWillChange();
    // The backend's snapshot stays known behind the sample data.
    if (m_backend)
        m_backend->shown = false;
    AppSnapshot old = std::exchange(m_snapshot, DemoData::snapshot());
    releaseInBackground(std::move(old.items));
}

// The option turned off: the kept figures go with it.
void AppViewModel::followOfflineChoice()
{
    if (keepsLastFigures())
        return;
    m_kept->forget();
    if (m_keepProblem)
        assign(m_keepProblem, std::nullopt);
}

QCoro::Task<> AppViewModel::reportKept(QCoro::Task<std::optional<QString>> keeping)
{
    const QPointer<AppViewModel> self(this);
    std::optional<QString> problem = co_await std::move(keeping);
    // Writes end in the order they were asked for; the option turned off
    // meanwhile has forgotten the file and its problem.
    if (self && keepsLastFigures() && problem != m_keepProblem)
        assign(m_keepProblem, std::move(problem));
}

QCoro::Task<> AppViewModel::restoreKeptSnapshot()
{
    const QPointer<AppViewModel> self(this);
    if (!keepsLastFigures())
        co_return;
    const QString address = trimmedAddress(m_settings->baseURL());
    std::optional<KeptSnapshot::Restored> kept = co_await m_kept->restore(address);
    if (!self || !kept)
        co_return;
    // A load that has finished meanwhile, or an address changed, decides.
    if (m_lastLoad || m_backend || trimmedAddress(m_settings->baseURL()) != address) {
        releaseInBackground(std::move(kept->snapshot.items));
        co_return;
    }
    showBackend(BackendSnapshot::fromKept(std::move(*kept), address));
    m_newEntries->showNothingNew();
    assign(m_isOffline, true);
}

QCoro::Task<> AppViewModel::load(LoadOrigin origin)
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
    m_newestOrigin = origin;
    LoadOutcome outcome{serial, origin, {}, LoadOutcome::Result::failed, std::nullopt, m_isOffline};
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
    outcome.address = trimmedAddress(m_settings->baseURL());
    setLoadProgress(LoadProgress{}, true);
    auto progress = [self, serial](qint64 received, std::optional<qint64> total) {
        if (self && serial == self->m_loadSerial)
            self->setLoadProgress(LoadProgress{received, total}, total && received >= *total);
    };

    Expected<APIClient::SnapshotAnswer, FetchError> answer = APIClientError::invalidBaseURL();
    if (const auto api = client()) {
        const auto known = m_backend ? std::optional(m_backend->source) : std::nullopt;
        answer = co_await api->fetchSnapshotIfChanged(validatorsToSend(known, outcome.address), token, progress,
                                                      keepsLastFigures());
        if (!self)
            co_return;
    }

    // Failing with kept figures wanted and none known: the kept file's are
    // read. (Those of another address known are what the file holds.)
    std::optional<KeptSnapshot::Restored> kept;
    if (!answer && keepsLastFigures() && !m_backend && serial == m_loadSerial) {
        kept = co_await m_kept->restore(outcome.address);
        if (!self)
            co_return;
    }

    if (serial != m_loadSerial) {
        // Superseded: the newer load makes every assignment, the update check included.
        if (answer)
            releaseInBackground(std::move(answer.value().snapshot.items));
        if (kept)
            releaseInBackground(std::move(kept->snapshot.items));
        assign(m_loadsRunning, m_loadsRunning - 1);
        co_return;
    }
    setLoadProgress(std::nullopt, true);
    // Another address in use: what is known and kept of the last one goes.
    if (m_backend && m_backend->source.address != outcome.address) {
        assign(m_backend, std::nullopt);
        m_kept->forget();
    }
    if (answer && answer.value().notModified && !m_backend)
        answer = APIClientError::invalidResponse(); // a 304 to validators no longer known
    if (!answer) {
        outcome.failure = std::move(answer).error();
        settleFailure(outcome.address, *outcome.failure, std::move(kept));
    } else if (answer.value().notModified) {
        outcome.result = LoadOutcome::Result::notModified;
        settleNotModified(std::move(answer.value().validators), answer.value().noStore);
    } else {
        outcome.result = LoadOutcome::Result::received;
        settleReceived(outcome.address, std::move(answer).value());
    }
    assign(m_lastLoad, std::optional(std::move(outcome)));
    // The connection's state and the refresh follow the snapshot; the update
    // check ends in its own time.
    assign(m_loadsRunning, m_loadsRunning - 1);
    Q_EMIT loadFinished(*m_lastLoad);

    co_await checkForUpdates();
    if (!self || serial != m_loadSerial)
        co_return;
    assign(m_isLoading, false);
}

// With kept figures wanted, the backend's figures of the address stay (or
// come back from the kept file); otherwise sample data stand in for them.
void AppViewModel::settleFailure(const QString &address, const FetchError &failure,
                                 std::optional<KeptSnapshot::Restored> kept)
{
    if (kept)
        showBackend(BackendSnapshot::fromKept(std::move(*kept), address));
    if (!keepsLastFigures() || !m_backend)
        showSample();
    else if (!m_backend->shown)
        showBackend(std::move(*m_backend));
    m_newEntries->showNothingNew();
    assign(m_isOffline, true);
    assign(m_errorMessage, ::errorMessage(failure));
}

// The backend's figures known for the address are current: shown again
// where sample data stood in for them, and kept again where the kept file
// went missing.
void AppViewModel::settleNotModified(HttpValidators repeated, bool noStore)
{
    if (!repeated.isEmpty() && repeated != m_backend->source.validators) {
        Q_EMIT objectWillChange();
        m_backend->source.validators = std::move(repeated);
    }
    if (!m_backend->shown || m_isOffline) {
        if (!m_backend->shown)
            showBackend(std::move(*m_backend));
        m_newEntries->showFromBackend(m_snapshot.items, m_backend->source.address, m_newestOrigin);
    }
    assign(m_isOffline, false);
    if (keepsLastFigures() && noStore) {
        keepNothing();
    } else if (keepsLastFigures()) {
        const SnapshotSource &source = m_backend->source;
        reportKept(m_kept->keepIfMissing({source.address, source.receivedAt, source.validators}, m_backend->snapshot));
    }
}

// The backend asked that no copy of its answer be kept (Cache-Control:
// no-store): none is, an earlier one goes, and Settings says why.
void AppViewModel::keepNothing()
{
    m_kept->forget();
    const QString why = tr("The backend asks that its figures not be kept, so none are kept for offline use.");
    if (m_keepProblem != why)
        assign(m_keepProblem, std::optional(why));
}

void AppViewModel::settleReceived(const QString &address, APIClient::SnapshotAnswer answer)
{
    const SnapshotSource source{address, answer.validators, QDateTime::currentDateTimeUtc()};
    showBackend(BackendSnapshot{std::move(answer.snapshot), source});
    m_newEntries->showFromBackend(m_snapshot.items, address, m_newestOrigin);
    assign(m_isOffline, false);
    if (keepsLastFigures() && answer.noStore)
        keepNothing();
    else if (keepsLastFigures())
        reportKept(m_kept->keep({address, source.receivedAt, source.validators, std::move(answer.body)}));
}

void AppViewModel::watchNetwork(NetworkReachability *reachability)
{
    Q_EMIT objectWillChange();
    delete m_network;
    if (!reachability)
        return;
    m_network = new NetworkWatch(reachability,
                                 {[this] { m_services.renewConnections(); }, m_services.networkReturnDelay,
                                  [this] {
                                      const bool wanted = m_lastLoad && m_lastLoad->failedForTheNetwork()
                                          && m_loadsRunning == 0;
                                      return wanted ? std::optional(m_loadSerial) : std::nullopt;
                                  },
                                  [this] { load(LoadOrigin::networkReturn); }},
                                 this);
}

std::optional<bool> AppViewModel::isNetworkReported() const
{
    return m_network ? m_network->isReported() : std::nullopt;
}

void AppViewModel::setLoadProgress(std::optional<LoadProgress> progress, bool always)
{
    m_loadProgress = std::move(progress);
    if (m_progressReports.admit(always))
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
    // An outdated check drops its outcome but still lowers the running count below.
    if (serial == m_checkSerial) {
        assign(m_update, std::move(outcome.update));
        assign(m_didCheckUpdates, true);
        assign(m_updateCheck, std::optional(outcome.result));
    }
    assign(m_checksRunning, m_checksRunning - 1);
}
