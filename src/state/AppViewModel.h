#pragma once

#include "model/AppSnapshot.h"
#include "net/APIClient.h"
#include "update/AppUpdate.h"
#include "update/UpdateService.h"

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

    // Fetches a fresh snapshot; on any failure shows the demo snapshot, marks
    // the state offline and keeps the failure's message. Then checks for
    // updates. Never fails towards its caller. Overlapping loads are allowed,
    // and the one started last decides: an older one still waiting is
    // cancelled and assigns nothing more.
    QCoro::Task<> load();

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

private:
    template<typename T, typename V>
    void assign(T &field, V &&value)
    {
        Q_EMIT objectWillChange();
        field = std::forward<V>(value);
    }
    void assignSnapshot(AppSnapshot snapshot);
    void setLoadProgress(std::optional<LoadProgress> progress, bool always);

    Services m_services;
    AppSnapshot m_snapshot;
    bool m_isLoading = false;
    bool m_isOffline = false;
    std::optional<QString> m_errorMessage;
    AppSettings *m_settings;
    NetworkReachability *m_reachability = nullptr;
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
};

// Removes white space and line breaks at both ends: Unicode category Z,
// U+000A to U+000D and U+0085. Tabs and everything inside stay.
QString trimmedAddress(const QString &text);

// The client for an address as the user typed it: trimmed, then parsed as a
// URL; none when it doesn't parse.
std::optional<APIClient> deriveClient(const QString &address, QNetworkAccessManager *session,
                                      std::chrono::milliseconds timeout = APIClient::defaultTimeout);
