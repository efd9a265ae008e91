#pragma once

#include "model/AppSnapshot.h"
#include "net/APIClient.h"
#include "net/HttpValidators.h"
#include "update/AppUpdate.h"
#include "update/UpdateService.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <utility>

class AppSettings;
class NetworkReachability;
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

        static Services production();
    };

    explicit AppViewModel(QObject *parent = nullptr);
    explicit AppViewModel(Services services, QObject *parent = nullptr);
    ~AppViewModel() override;

    const AppSnapshot &snapshot() const { return m_snapshot; }
    bool isLoading() const { return m_isLoading; }
    bool isOffline() const { return m_isOffline; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    AppSettings &settings() const { return *m_settings; }
    // What the system reports about the network; made at the first load.
    NetworkReachability *reachability();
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
    bool hasLoaded() const { return m_hasLoaded; }
    // The backend address, as typed, of the load whose outcome is shown;
    // none before the first load has one.
    const std::optional<QString> &loadedAddress() const { return m_loadedAddress; }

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

    // Who asked for a load: the user (the start, F5, Reconnect), the refresh
    // timer, or the network coming back.
    enum class LoadOrigin { user, timer, networkReturn };

    // Fetches a fresh snapshot; on any failure shows the demo snapshot (or,
    // when the settings ask for it, the last snapshot received), marks the
    // state offline and keeps the failure's message. Then checks for updates.
    // Never fails towards its caller. Overlapping loads are allowed, and the
    // one started last decides: an older one still waiting is cancelled and
    // assigns nothing more.
    //
    // The validators of the snapshot shown, when it came from the same
    // address, go with the request: a 304 keeps the snapshot shown, reads
    // nothing, and is a successful load in every other respect.
    QCoro::Task<> load(LoadOrigin origin = LoadOrigin::user);

    // How many loads have reached their outcome, and how the last of them
    // went: screens that announce outcomes use them to keep a timed load that
    // changed nothing quiet.
    quint64 finishedLoads() const { return m_finishedLoads; }
    LoadOrigin lastLoadOrigin() const { return m_lastLoadOrigin; }
    // The last finished load succeeded with the snapshot shown still current (304).
    bool lastLoadChangedNothing() const { return m_lastLoadChangedNothing; }
    // The load started last was not the user's and is still waiting.
    bool isBackgroundLoadRunning() const { return m_isAnyLoadRunningInBackground && m_loadsRunning > 0; }
    // The last finished load failed because of the network (refused,
    // unreachable, a name not found, a time-out).
    bool lastLoadFailedForTheNetwork() const { return m_lastFailureWasNetwork; }

    // When the snapshot shown offline is the last one received rather than
    // sample data: the time it was received. None otherwise (live, sample, empty).
    const std::optional<QDateTime> &offlineFiguresReceived() const { return m_offlineFiguresReceived; }

    // At start, before the first load: shows the kept snapshot of the
    // current address under the offline flag, when the settings ask for
    // kept figures and one is kept; read off the UI thread. A load that
    // has finished meanwhile decides instead.
    QCoro::Task<> restoreKeptSnapshot();

    // Listens to `reachability` instead of the object made at the first load:
    // a network change renews kept connections, and the network reported
    // back loads once when the last load failed because of the network.
    void watchNetwork(NetworkReachability *reachability);
    // Whether the system reports the network's state: none before the first
    // load or watchNetwork.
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
    void loadFinished();

private:
    void listenTo(NetworkReachability *reachability);
    template<typename T, typename V>
    void assign(T &field, V &&value)
    {
        Q_EMIT objectWillChange();
        field = std::forward<V>(value);
    }
    void assignSnapshot(AppSnapshot snapshot);
    void setLoadProgress(std::optional<LoadProgress> progress, bool always);
    bool keepsLastFigures() const;
    void keepInBackground(const QString &address, const HttpValidators &validators, QByteArray body);
    void forgetKeptWhenStale();
    void setOfflineFiguresReceived(std::optional<QDateTime> receivedAt);
    void showRealSnapshot(AppSnapshot snapshot, const QString &address, HttpValidators validators,
                          QDateTime receivedAt);
    struct KeptRead;
    static QCoro::Task<std::optional<KeptRead>> readKept(QString address);

    Services m_services;
    AppSnapshot m_snapshot;
    bool m_isLoading = false;
    bool m_isOffline = false;
    std::optional<QString> m_errorMessage;
    AppSettings *m_settings;
    std::optional<AppUpdate> m_update;
    bool m_didCheckUpdates = false;
    std::optional<UpdateService::CheckResult> m_updateCheck;
    bool m_hasLoaded = false;
    std::optional<QString> m_loadedAddress;
    std::optional<LoadProgress> m_loadProgress;
    QElapsedTimer m_sinceProgress;
    int m_loadsRunning = 0;
    int m_checksRunning = 0;
    quint64 m_loadSerial = 0;
    quint64 m_checkSerial = 0;
    QPointer<QObject> m_currentLoad; // its end cancels that load's exchange
    quint64 m_finishedLoads = 0;
    LoadOrigin m_lastLoadOrigin = LoadOrigin::user;
    bool m_lastLoadChangedNothing = false;
    bool m_isAnyLoadRunningInBackground = false;
    bool m_lastFailureWasNetwork = false;
    // The snapshot shown when it came from a backend (now or kept): the
    // trimmed address, its validators and when it was received.
    std::optional<QString> m_realAddress;
    HttpValidators m_shownValidators;
    QDateTime m_receivedAt;
    std::optional<QDateTime> m_offlineFiguresReceived;
    // The trimmed address the kept file is known to hold a snapshot of.
    std::optional<QString> m_keptFor;
    // The trimmed address last seen in the settings; a change removes the kept file.
    QString m_settledAddress;
    QPointer<NetworkReachability> m_reachability;
};

// Removes white space and line breaks at both ends: Unicode category Z,
// U+000A to U+000D and U+0085. Tabs and everything inside stay.
QString trimmedAddress(const QString &text);

// The client for an address as the user typed it: trimmed, then parsed as a
// URL; none when it doesn't parse.
std::optional<APIClient> deriveClient(const QString &address, QNetworkAccessManager *session,
                                      std::chrono::milliseconds timeout = APIClient::defaultTimeout);
