/*
 * Runs an AppViewModel against loopback HTTP servers. The serve and fail methods only set routes,
 * so they go before load(), which blocks in QCoro::waitFor until the view model's own load has
 * finished. The view model borrows the fixture's network session and is built on first use, or
 * anew by restart().
 */
#include "StateFixture.h"

#include "stores/AppSettings.h"
#include "json/SnapshotJson.h"

#include <qcoro/qcorotask.h>

StateFixture::StateFixture(std::chrono::milliseconds snapshotTimeout, std::chrono::milliseconds appcastTimeout,
                           UpdateHost updateHost)
    : m_snapshotTimeout(snapshotTimeout)
    , m_appcastTimeout(appcastTimeout)
    , m_updateHost(updateHost)
{
    if (updateHost == UpdateHost::ownServer)
        m_updateServer.emplace();
}

StateFixture::~StateFixture() = default;

AppViewModel *StateFixture::viewModel()
{
    if (!m_viewModel) {
        m_viewModel = std::make_unique<AppViewModel>(services());
        // Done only on first creation: restart() skips it, so an address set through loadFrom() is
        // not overwritten with that of m_server.
        m_viewModel->settings().setBaseURL(m_server.baseUrl().toString());
    }
    return m_viewModel.get();
}

AppViewModel::Services StateFixture::services()
{
    QUrl appcast;
    if (m_updateHost != UpdateHost::none)
        appcast = updateServer().baseUrl().resolved(QUrl(QString::fromLatin1(TestPaths::appcast)));
    return AppViewModel::Services{&m_session, m_snapshotTimeout, {appcast, &m_session, m_appcastTimeout}, {}};
}

void StateFixture::serveSnapshot(const AppSnapshot &snapshot)
{
    serveSnapshot(SnapshotJson::write(snapshot));
}

void StateFixture::serveSnapshot(const QByteArray &json)
{
    m_server.route(TestPaths::snapshot, TestHttpServer::Response::json(json));
}

void StateFixture::failSnapshot()
{
    m_server.route(TestPaths::snapshot, TestHttpServer::Response::json("{}", 503));
}

void StateFixture::serveAppcast(const QByteArray &json)
{
    updateServer().route(TestPaths::appcast, TestHttpServer::Response::json(json));
}

void StateFixture::load()
{
    QCoro::waitFor(viewModel()->load());
}

void StateFixture::loadFrom(const QString &baseURL)
{
    viewModel()->settings().setBaseURL(baseURL);
    load();
}

void StateFixture::restart()
{
    // Destroyed first, because make_unique would otherwise build the new state while the old one
    // still lives on the same settings.
    m_viewModel.reset();
    m_viewModel = std::make_unique<AppViewModel>(services());
}
