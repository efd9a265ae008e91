#pragma once

// Application state produced the way the application produces it: real
// loads from a loopback server, with the settings in a temporary directory
// and a network session of its own.

#include "TestEntries.h"
#include "TestHttpServer.h"
#include "TestPaths.h"
#include "TestSettings.h"

#include "state/AppViewModel.h"

#include <QNetworkAccessManager>

#include <chrono>
#include <memory>
#include <optional>

class StateFixture
{
public:
    // Where the update check looks.
    enum class UpdateHost {
        sameServer, // the appcast path of server(); without a route it answers 404: no update
        ownServer,  // the appcast path of a second server, updateServer()
        none,       // no appcast address: the check is never sent
    };

    explicit StateFixture(std::chrono::milliseconds snapshotTimeout = std::chrono::seconds(10),
                          std::chrono::milliseconds appcastTimeout = std::chrono::seconds(10),
                          UpdateHost updateHost = UpdateHost::sameServer);
    ~StateFixture();

    // The state, made on first use with its backend address set to server().
    AppViewModel *viewModel();
    // The services viewModel() is made with, for a state made elsewhere (an
    // application, or one that keeps the stored address).
    AppViewModel::Services services();

    TestHttpServer &server() { return m_server; }
    TestHttpServer &updateServer() { return m_updateServer ? *m_updateServer : m_server; }
    const TestSettings &settings() const { return m_settings; }

    void serveSnapshot(const AppSnapshot &snapshot);
    void serveSnapshot(const QByteArray &json);
    // The backend fails: the state goes offline with the demo snapshot.
    void failSnapshot();
    void serveAppcast(const QByteArray &json);

    // One complete load, as the application runs it.
    void load();
    // The same from another backend address, which the settings then keep.
    void loadFrom(const QString &baseURL);
    // A second start of the application: the state made afresh, on the same
    // settings and state folder.
    void restart();

private:
    TestSettings m_settings;
    TestHttpServer m_server;
    std::optional<TestHttpServer> m_updateServer;
    QNetworkAccessManager m_session;
    std::chrono::milliseconds m_snapshotTimeout;
    std::chrono::milliseconds m_appcastTimeout;
    UpdateHost m_updateHost;
    std::unique_ptr<AppViewModel> m_viewModel;
};
