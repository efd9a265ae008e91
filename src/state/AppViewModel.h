#pragma once

#include "model/AppSnapshot.h"
#include "net/APIClient.h"
#include "state/BackendAddress.h"
#include "state/BackendSnapshot.h"
#include "state/LoadOutcome.h"
#include "state/ReportThrottle.h"
#include "stores/KeptSnapshot.h"
#include "update/AppUpdate.h"
#include "update/UpdateService.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class AppSettings;
class NetworkReachability;
class NetworkWatch;
class NewEntries;
class QNetworkAccessManager;

// The application state: the snapshot the screens show, the loading and
// offline flags, the last failure's message, the settings, and the result of
// the update check. Lives on the UI thread; every field is assigned there.
//
// Each assignment announces the change (objectWillChange) before it stores,
// also when the value is unchanged. Screens read the fields again then.
class AppViewModel : public QObject
{
    Q_OBJECT

public:
    // What the state talks to. Production uses the shared HTTP session and
    // the build's appcast; tests point both at loopback servers.
    struct Services
    {
        QPointer<QNetworkAccessManager> session;
        std::chrono::milliseconds snapshotTimeout = APIClient::defaultTimeout;
        UpdateService::Config updates;
        // How long a load waits when the system reports the network back:
        // production draws a moment of up to networkReturnSpread, so that a
        // fleet told at once does not ask its backend in the same second.
        // None (as in tests) loads at once.
        std::function<std::chrono::milliseconds()> networkReturnDelay;
        static constexpr std::chrono::milliseconds networkReturnSpread = std::chrono::seconds(10);

        static Services production();
        // The next exchange of each session starts on a fresh connection.
        void renewConnections() const;
    };

    explicit AppViewModel(QObject *parent = nullptr);
    explicit AppViewModel(Services services, QObject *parent = nullptr);
    ~AppViewModel() override;

    const AppSnapshot &snapshot() const { return m_snapshot; }
    bool isLoading() const { return m_isLoading; }
    bool isOffline() const { return m_isOffline; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    AppSettings &settings() const { return *m_settings; }
    // What is new since the user last looked, in the snapshot shown.
    NewEntries *newEntries() const { return m_newEntries; }
    const std::optional<AppUpdate> &update() const { return m_update; }
    bool didCheckUpdates() const { return m_didCheckUpdates; }

    // What the last finished update check found out, nothing before one has
    // finished. `update` and `didCheckUpdates` say the same for "an update is
    // on offer"; this also tells an appcast that was read apart from a check that
    // failed.
    const std::optional<UpdateService::CheckResult> &updateCheck() const { return m_updateCheck; }
    // Whether this build checks for updates at all.
    bool checksForUpdates() const;

    // True once a load has stored a snapshot from the backend or the demo:
    // until then the snapshot is a stand-in that nothing has confirmed.
    bool hasLoaded() const { return m_lastLoad || m_backend; }
    // The backend address (trimmed) of the load whose outcome is shown;
    // none before the first load has one.
    std::optional<QString> loadedAddress() const;

    // How much of the snapshot the load started last has received, and the
    // size the backend announced when it did; none when no load waits for
    // its snapshot. Reported through loadProgressChanged, at most ten times a
    // second, and not through objectWillChange: a screen redrawn for every
    // piece of a large download would keep the UI thread busy.
    struct LoadProgress
    {
        qint64 received = 0;
        std::optional<qint64> total;
    };
    const std::optional<LoadProgress> &loadProgress() const { return m_loadProgress; }
    // True while any load is still waiting for its snapshot, or any update
    // check for its appcast. `isLoading` also covers the update check of the
    // load started last, and only that load clears it.
    bool isAnyLoadRunning() const { return m_loadsRunning > 0; }
    bool isCheckingForUpdates() const { return m_checksRunning > 0; }

    using LoadOrigin = ::LoadOrigin;

    // Fetches a fresh snapshot; on any failure shows the demo snapshot (or,
    // when the settings ask for it, the last snapshot received), marks the
    // state offline and keeps the failure's message. Then checks for updates.
    // Never fails towards its caller. Overlapping loads are allowed, and the
    // one started last decides: an older one still waiting is cancelled and
    // assigns nothing more.
    //
    // The validators of the backend's snapshot known for the address (shown,
    // or held while sample data stand in for it) go with the request: a 304
    // shows that snapshot, reads nothing, and is a successful load in every
    // other respect.
    QCoro::Task<> load(LoadOrigin origin = LoadOrigin::user);

    // How the last finished load went; none before one has finished.
    const std::optional<LoadOutcome> &lastLoad() const { return m_lastLoad; }
    // Who asked for the load started last, while any load still waits.
    std::optional<LoadOrigin> runningLoad() const;

    // When the snapshot shown offline is the last one received rather than
    // sample data: the time it was received. None otherwise (live, sample, empty).
    std::optional<QDateTime> offlineFiguresReceived() const;
    // Why the figures could not be kept for offline use, in a user's words;
    // none while they are kept or not asked to be.
    const std::optional<QString> &keepProblem() const { return m_keepProblem; }

    // At start, before the first load: shows the kept snapshot of the
    // current address under the offline flag, when the settings ask for
    // kept figures and one is kept; read off the UI thread. A load that
    // has finished meanwhile decides instead.
    QCoro::Task<> restoreKeptSnapshot();

    // Listens to what the system reports about the network (made once, by
    // the application, after the first frame): a network change renews kept
    // connections, and the network reported back loads once when the last
    // load failed because of the network.
    void watchNetwork(NetworkReachability *reachability);
    // Whether the system reports the network's state: none before watchNetwork.
    std::optional<bool> isNetworkReported() const;

    // Asks the appcast; stores the result (also "none") and marks that a
    // check has finished, unless a newer check has been started meanwhile,
    // whose result decides. Never fails.
    QCoro::Task<> checkForUpdates();

    // The client for the current address: trimmed at both ends, parsed as a
    // URL; none when it doesn't parse.
    std::optional<APIClient> client() const;

Q_SIGNALS:
    // Emitted before every assignment to a field. Carries no data.
    void objectWillChange();
    // Emitted after loadProgress has changed.
    void loadProgressChanged();
    // Emitted once a load has assigned its outcome (before its update check).
    void loadFinished(const LoadOutcome &outcome);

private:
    template<typename T, typename V>
    void assign(T &field, V &&value)
    {
        Q_EMIT objectWillChange();
        field = std::forward<V>(value);
    }
    void setLoadProgress(std::optional<LoadProgress> progress, bool always);
    bool keepsLastFigures() const;
    void showBackend(BackendSnapshot backend);
    void showSample();
    void settleFailure(const QString &address, const FetchError &failure, std::optional<KeptSnapshot::Restored> kept);
    void settleNotModified(HttpValidators repeated, bool noStore);
    void keepNothing();
    void settleReceived(const QString &address, APIClient::SnapshotAnswer answer);
    QCoro::Task<> reportKept(QCoro::Task<std::optional<QString>> keeping);
    void followOfflineChoice();

    Services m_services;
    AppSnapshot m_snapshot;
    bool m_isLoading = false;
    bool m_isOffline = false;
    std::optional<QString> m_errorMessage;
    AppSettings *m_settings;
    NewEntries *m_newEntries;
    KeptSnapshot *m_kept;
    std::optional<AppUpdate> m_update;
    bool m_didCheckUpdates = false;
    std::optional<UpdateService::CheckResult> m_updateCheck;
    // The backend's snapshot known for the address in use, shown or behind
    // sample data; none before one was received (or restored) and after a
    // load of another address.
    std::optional<BackendSnapshot> m_backend;
    std::optional<LoadOutcome> m_lastLoad;
    std::optional<QString> m_keepProblem;
    std::optional<LoadProgress> m_loadProgress;
    ReportThrottle m_progressReports{std::chrono::milliseconds(100)};
    int m_loadsRunning = 0;
    int m_checksRunning = 0;
    quint64 m_loadSerial = 0;
    quint64 m_checkSerial = 0;
    LoadOrigin m_newestOrigin = LoadOrigin::user;
    QPointer<QObject> m_currentLoad; // its end cancels that load's exchange
    QPointer<NetworkWatch> m_network;
};
