/*
 * Checks how versions are compared, how an appcast is read and how a whole update check ends. The
 * network tests set a response on a local HTTP server, run the check to its end through
 * checkAgainst() and look at the result and the optional update it returns. The shared reader
 * cases are split by what they expect: refused ones must make the check fail, ones with an
 * expected update must yield it field by field, and all of them also go straight to the reader.
 * The last tests show that a missing or reserved host ends the check before a request is sent.
 */
#include "identity/AppIdentity.h"
#include "update/Appcast.h"
#include "update/PackageInfo.h"
#include "update/Theme.h"
#include "update/UpdateService.h"

#include "ReaderCases.h"
#include "TestHttpServer.h"
#include "TestPaths.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Used both for the server's route and for the address asked, so the two can't drift apart and
// turn a test into a 404.
const QByteArray appcastPath = TestPaths::appcast;

// waitFor() runs an event loop until the coroutine is done, so the caller gets a plain value while
// network events are still handled. The timeout is a parameter because a server that stalls makes
// the check last that long.
UpdateService::CheckOutcome checkAgainst(TestHttpServer &server, QNetworkAccessManager *session,
                                         std::chrono::milliseconds timeout = 2s)
{
    UpdateService::Config config{QUrl(server.baseUrl().toString() + QString::fromLatin1(appcastPath)), session,
                                 timeout};
    return QCoro::waitFor(UpdateService::checkAppcast(config));
}

// The result holds a URL even for an empty text; an absent link has to be given as std::nullopt by
// the caller.
std::optional<QUrl> url(const QString &text)
{
    return QUrl(text);
}

} // namespace

class TestUpdateService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void isNewer_data();
    void isNewer();
    void currentVersion_data();
    void currentVersion();
    void addresses();
    void readsTheAppcast_data();
    void readsTheAppcast();
    void failuresAreSilent_data();
    void failuresAreSilent();
    void unreadableAppcastsSayWhy();
    void nothingNewerIsUpToDate_data();
    void nothingNewerIsUpToDate();
    void checkSendsPlainUncachedGet();
    void reservedHostsAreNeverAsked_data();
    void reservedHostsAreNeverAsked();

private:
    // Shared by the tests, while each test makes its own server. Anything the session kept would
    // carry over, which is what the test for uncached requests relies on.
    QNetworkAccessManager m_session;
};

// The rows describe one rule: split at the dots, drop empty components, read each rest as a signed
// 64-bit number, take 0 for what doesn't read, then compare position by position with 0 for
// missing ones. Equal versions are not newer.
void TestUpdateService::isNewer_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("newer");

    QTest::newRow("patch") << u"1.0.1"_s << u"1.0.0"_s << true;
    QTest::newRow("equal") << u"1.0.0"_s << u"1.0.0"_s << false;
    QTest::newRow("missing component is 0") << u"1.0"_s << u"1.0.0"_s << false;
    QTest::newRow("numbers, not text") << u"1.10"_s << u"1.9"_s << true;
    QTest::newRow("first position decides") << u"2"_s << u"1.9.9"_s << true;
    // Reads as 0.0, which loses to 1.9 in the first position.
    QTest::newRow("letter prefix is 0") << u"v2.0"_s << u"1.9"_s << false;
    QTest::newRow("suffix after decision") << u"2.0.0-beta"_s << u"1.9"_s << true;
    // The last component reads as 0, which makes both sides equal; a suffix neither raises nor
    // lowers a version.
    QTest::newRow("suffixed component is 0") << u"1.0.0-beta"_s << u"1.0.0"_s << false;
    QTest::newRow("line break makes 0") << u"1.0.1\n"_s << u"1.0.0"_s << false;
    // Dropping the gap gives 1.3, newer than 1.2; keeping it as 0 would give 1.0.3, which is
    // older.
    QTest::newRow("empty component dropped") << u"1..3"_s << u"1.2"_s << true;
    QTest::newRow("plus sign") << u"+2"_s << u"1"_s << true;
    QTest::newRow("empty text") << QString() << u"1.0.0"_s << false;
    QTest::newRow("both empty") << QString() << QString() << false;
    QTest::newRow("leading dots") << u"..2"_s << u"1"_s << true;
    QTest::newRow("negative") << u"-1"_s << u"0"_s << false;
    QTest::newRow("negative current") << u"0"_s << u"-1"_s << true;
    QTest::newRow("lone sign is 0") << u"-"_s << u"0"_s << false;
    QTest::newRow("double sign is 0") << u"++1"_s << u"0"_s << false;
    QTest::newRow("largest int64") << u"9223372036854775807"_s << u"9223372036854775806"_s << true;
    // One above the largest value becomes 0 and loses to 1; it neither wraps round nor stays at
    // the limit.
    QTest::newRow("overflow is 0") << u"9223372036854775808"_s << u"1"_s << false;
    QTest::newRow("smallest int64") << u"-9223372036854775808"_s << u"-9223372036854775807"_s << false;
    // One below the smallest value becomes 0, which is newer than -1, unlike the row before, where
    // both numbers still read.
    QTest::newRow("below int64 is 0") << u"-9223372036854775809"_s << u"-1"_s << true;
    // An Arabic-Indic three: read as a digit it would be newer than 1, so the false shows that it
    // isn't.
    QTest::newRow("non-ASCII digits are 0") << u"\u0663"_s << u"1"_s << false;
    QTest::newRow("inner blank is 0") << u"1 .0"_s << u"0.9"_s << false;
}

void TestUpdateService::isNewer()
{
    QFETCH(QString, candidate);
    QFETCH(QString, current);
    QFETCH(bool, newer);
    QCOMPARE(UpdateService::isNewer(candidate, current), newer);
}

void TestUpdateService::currentVersion_data()
{
    QTest::addColumn<std::optional<QVariantMap>>("metadata");
    QTest::addColumn<QString>("version");

    const QString key = QString::fromLatin1(PackageInfo::shortVersionKey);
    QTest::newRow("text") << std::optional(QVariantMap{{key, u"2.3"_s}}) << u"2.3"_s;
    QTest::newRow("blank kept") << std::optional(QVariantMap{{key, u"2.3 "_s}}) << u"2.3 "_s;
    // Only a text counts as a version; a number under the right key falls back to 1.0.0, as a
    // missing key does.
    QTest::newRow("number") << std::optional(QVariantMap{{key, 2.3}}) << u"1.0.0"_s;
    QTest::newRow("no key") << std::optional(QVariantMap{{u"other"_s, u"5"_s}}) << u"1.0.0"_s;
    QTest::newRow("no metadata") << std::optional<QVariantMap>() << u"1.0.0"_s;
}

void TestUpdateService::currentVersion()
{
    QFETCH(std::optional<QVariantMap>, metadata);
    QFETCH(QString, version);
    // An empty optional becomes a null pointer, meaning that there is no metadata and giving
    // 1.0.0. That differs from passing no argument, which gives the build's own version below.
    QCOMPARE(Theme::currentVersion(metadata ? &*metadata : nullptr), version);
    QCOMPARE(Theme::currentVersion(), QString(AppIdentity::buildVersion)); // this build's own version
}

void TestUpdateService::addresses()
{
    // The host isn't compared, since it depends on the build and may be empty, as
    // reservedHostsAreNeverAsked() allows.
    QCOMPARE(UpdateService::appcastURL().scheme(), u"https"_s);
    QCOMPARE(UpdateService::appcastURL().path(), QString::fromLatin1(appcastPath));
    // The blank in the name has to be percent-encoded for the address to hold.
    QVERIFY(UpdateService::appStoreSearchAddress().endsWith(u"/search?term=Orvane%20ERP"_s));
    QCOMPARE(Theme::appName(), u"Orvane ERP"_s);
}

void TestUpdateService::readsTheAppcast_data()
{
    QTest::addColumn<QByteArray>("appcast");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<std::optional<QUrl>>("download");
    QTest::addColumn<std::optional<QUrl>>("store");

    // Links that would open something other than a web page are never
    // offered; "$search" stands for the store's search page.
    const auto link = [](const QJsonValue &value) -> std::optional<QUrl> {
        // Only an explicit null means that no link is offered. A key left out of the expected
        // object is undefined, not null, and would become an empty URL here, so cases have to
        // spell out the null.
        if (value.isNull())
            return std::nullopt;
        const QString text = value.toString();
        return url(text == u"$search"_s ? UpdateService::appStoreSearchAddress() : text);
    };
    for (const ReaderCase &newer : readerCases(u"appcast"_s)) {
        const QJsonObject update = newer.expected.toObject();
        // Cases that expect no update have no object here, which reads as an empty one; refused
        // cases are left to failuresAreSilent_data().
        if (newer.refused || update.isEmpty())
            continue;
        QTest::newRow(qPrintable(newer.name))
            << newer.bytes << update[u"version"_s].toString() << update[u"notes"_s].toString()
            << link(update[u"downloadURL"_s]) << link(update[u"appStoreURL"_s]);
    }
}

void TestUpdateService::readsTheAppcast()
{
    QFETCH(QByteArray, appcast);
    QFETCH(QString, version);
    QFETCH(QString, notes);
    QFETCH(std::optional<QUrl>, download);
    QFETCH(std::optional<QUrl>, store);

    TestHttpServer server;
    server.route(appcastPath, TestHttpServer::Response::json(appcast));
    const auto update = checkAgainst(server, &m_session).update;
    // Ends the test when there is no update, so the lines below may dereference it.
    QVERIFY(update);
    QCOMPARE(update->version, version);
    QCOMPARE(update->notes, notes);
    QCOMPARE(update->downloadURL, download);
    QCOMPARE(update->appStoreURL, store);
    // The direct download comes first and the store is the fallback; with neither, both sides are
    // empty.
    QCOMPARE(update->downloadLink(), download ? download : store);
}

void TestUpdateService::failuresAreSilent_data()
{
    QTest::addColumn<TestHttpServer::Response>("response");

    using Response = TestHttpServer::Response;
    // Appcasts that don't read; one that reads but offers nothing newer is no
    // failure (nothingNewerIsUpToDate).
    for (const ReaderCase &appcast : readerCases(u"appcast"_s)) {
        if (appcast.refused)
            QTest::newRow(qPrintable(appcast.name)) << Response::json(appcast.bytes);
    }
    // The body alone would offer an update, so only the status can make this check fail.
    QTest::newRow("404") << Response::json(R"({"version":"2.0"})", 404);
    Response stall;
    stall.behaviour = TestHttpServer::Behaviour::stall;
    QTest::newRow("no answer") << stall;
    Response closed;
    closed.behaviour = TestHttpServer::Behaviour::closeAtOnce;
    QTest::newRow("closed") << closed;
}

void TestUpdateService::failuresAreSilent()
{
    QFETCH(TestHttpServer::Response, response);
    TestHttpServer server;
    server.route(appcastPath, response);
    // A short timeout, because the row that never answers uses it up in full.
    const auto outcome = checkAgainst(server, &m_session, 300ms);
    QVERIFY(!outcome.update);
    QCOMPARE(outcome.result, UpdateService::CheckResult::failed);
}

void TestUpdateService::nothingNewerIsUpToDate_data()
{
    QTest::addColumn<QByteArray>("appcast");
    // For a build version of 1.2.3 this makes {"version":"1.2.3"}. It follows the build, so the
    // row stays equal when the version is raised.
    QTest::newRow("same version") << R"({"version":")"
            + QByteArray(AppIdentity::buildVersion.data(), AppIdentity::buildVersion.size()) + R"("})";
    QTest::newRow("older version") << QByteArray(R"({"version":"0.9"})");
}

// A appcast read whole that offers nothing newer is no failure: the check
// knows the build is up to date.
void TestUpdateService::nothingNewerIsUpToDate()
{
    QFETCH(QByteArray, appcast);
    TestHttpServer server;
    server.route(appcastPath, TestHttpServer::Response::json(appcast));
    const auto outcome = checkAgainst(server, &m_session);
    QVERIFY(!outcome.update);
    // The missing update alone would not tell this from a failure; only the result does.
    QCOMPARE(outcome.result, UpdateService::CheckResult::upToDate);
}

void TestUpdateService::unreadableAppcastsSayWhy()
{
    // Silent for the user, but the check tool prints the reader's reason.
    for (const ReaderCase &document : readerCases(u"appcast"_s)) {
        const auto appcast = UpdateService::readAppcast(document.bytes);
        // Cases that read but offer nothing newer must have a value too: reading and comparing
        // versions are separate steps.
        QCOMPARE(appcast.hasValue(), !document.refused);
        // Only the start of the message is compared, so the reader may add details after it.
        if (document.refused)
            QVERIFY2(appcast.error().message().startsWith(*document.refused), qPrintable(appcast.error().message()));
    }
}

void TestUpdateService::checkSendsPlainUncachedGet()
{
    TestHttpServer server;
    server.route(appcastPath, TestHttpServer::Response::json(R"({"version":"2.0"})"));
    QVERIFY(checkAgainst(server, &m_session).update);
    QVERIFY(checkAgainst(server, &m_session).update); // asked again, not answered from a cache
    // Counted at the server: an answer from a cache would give an update as well but leave the
    // count at 1.
    QCOMPARE(server.requestCount(appcastPath), 2);
    QCOMPARE(server.requests().first().method, QByteArray("GET"));
    QVERIFY(!server.requests().first().headers.contains("accept"));

    // A build without an update host never sends the check.
    UpdateService::Config nowhere{QUrl(u"https:///apps/erp/appcast.json"_s), &m_session, 1s};
    const UpdateService::CheckOutcome outcome = QCoro::waitFor(UpdateService::checkAppcast(nowhere));
    // Kept apart from a failure: nothing was tried, as the address has a path but no host.
    QCOMPARE(outcome.result, UpdateService::CheckResult::notConfigured);
    QVERIFY(!outcome.update);
}

void TestUpdateService::reservedHostsAreNeverAsked_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("asked");

    const QString built = UpdateService::appcastURL().host();
    // What to expect depends on how this build was configured, so it is worked out instead of
    // written down.
    QTest::newRow("this build's") << built << !UpdateService::isReservedHost(built);
    QTest::newRow("the default") << u"updates.orvane.invalid"_s << false;
    // Capitals and a closing dot name the same host, so they must not get round the rule.
    QTest::newRow("in capitals, fully qualified") << u"UPDATES.ORVANE.INVALID."_s << false;
    QTest::newRow("the reserved name alone") << u"invalid"_s << false;
    // The match is on a whole label: "notinvalid" ends in the same letters but is a name of its
    // own.
    QTest::newRow("a name that only ends alike") << u"updates.notinvalid"_s << true;
    QTest::newRow("a real name") << u"updates.example.com"_s << true;
}

void TestUpdateService::reservedHostsAreNeverAsked()
{
    QFETCH(QString, host);
    QFETCH(bool, asked);
    if (host.isEmpty())
        QSKIP("This build names no update host.");

    // Every exchange of this session goes through a proxy on loopback, which
    // is asked for the host by name: no name is looked up here, and any
    // attempt to reach the host shows there.
    TestHttpServer proxy;
    // A session of its own, so that the proxy doesn't stay set for tests that use the shared one.
    QNetworkAccessManager session;
    session.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, proxy.port()));
    UpdateService::Config config{QUrl(u"https://"_s + host + QString::fromLatin1(appcastPath)), &session, 2s};
    // The configuration's own answer has to agree with what the check then does.
    QCOMPARE(config.namesAppcast(), asked);

    const UpdateService::CheckOutcome outcome = QCoro::waitFor(UpdateService::checkAppcast(config));
    // The proxy has no route set, so a host that is asked can't be reached and the check fails; a
    // reserved one is turned down before any connection.
    QCOMPARE(outcome.result, asked ? UpdateService::CheckResult::failed : UpdateService::CheckResult::notConfigured);
    QCOMPARE(proxy.requests().size(), asked ? 1 : 0);
    // For an https address the client asks the proxy for a tunnel, and the target of that request
    // is host and port, such as updates.example.com:443, so it starts with the host.
    if (asked)
        QVERIFY(proxy.requests().first().path.startsWith(host.toUtf8()));
}

// Nothing here draws, so a core application is enough; it still provides the event loop the
// network needs.
QTEST_GUILESS_MAIN(TestUpdateService)
#include "tst_updateservice.moc"
