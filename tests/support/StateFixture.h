#pragma once

// Application state for widget tests, produced the way the application
// produces it: a real load from a loopback server, with the settings in a
// temporary directory.

#include "TestHttpServer.h"
#include "TestSettings.h"

#include "state/AppViewModel.h"
#include "model/SnapshotJson.h"
#include "net/AppSettings.h"

#include <QNetworkAccessManager>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <memory>

class StateFixture
{
public:
    static constexpr const char *snapshotPath = "/api/v1/snapshot";
    static constexpr const char *feedPath = "/apps/erp/appcast.json";

    explicit StateFixture(std::chrono::milliseconds snapshotTimeout = std::chrono::seconds(10))
    {
        // Without a route the feed answers 404: no update.
        m_viewModel = std::make_unique<AppViewModel>(AppViewModel::Services{
            &m_session, snapshotTimeout, {url(feedPath), &m_session, std::chrono::seconds(10)}});
        m_viewModel->settings().setBaseURL(m_server.baseUrl().toString());
    }

    AppViewModel *viewModel() const { return m_viewModel.get(); }
    TestHttpServer &server() { return m_server; }
    QUrl url(const char *path) const { return m_server.baseUrl().resolved(QUrl(QString::fromLatin1(path))); }

    void serveSnapshot(const AppSnapshot &snapshot)
    {
        m_server.route(snapshotPath, TestHttpServer::Response::json(SnapshotJson::write(snapshot)));
    }
    // The backend fails: the state goes offline with the demo snapshot.
    void failSnapshot() { m_server.route(snapshotPath, TestHttpServer::Response::json("{}", 503)); }
    void serveFeed(const QByteArray &json) { m_server.route(feedPath, TestHttpServer::Response::json(json)); }

    // One complete load, as the application runs it.
    void load() { QCoro::waitFor(m_viewModel->load()); }

private:
    TestSettings m_settings;
    TestHttpServer m_server;
    QNetworkAccessManager m_session;
    std::unique_ptr<AppViewModel> m_viewModel;
};

inline FeedItem feedItem(const QString &id, const QString &section, std::optional<QString> meta = {},
                         std::optional<QString> badge = {}, std::optional<bool> unread = {})
{
    using namespace Qt::StringLiterals;
    return FeedItem{id, section, u"Title "_s + id, u"Subtitle of "_s + id, std::move(meta), std::move(badge), unread};
}
