#include "model/DemoData.h"
#include "model/SnapshotJson.h"

#include "TestHttpServer.h"
#include "TestPaths.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the tool while this process keeps serving its event loop, so a
// loopback server in this process can answer the tool's requests.
Run runTool(const QStringList &args, const QByteArray &input = {})
{
    QProcess process;
    process.start(QString::fromUtf8(CHECK_TOOL), args);
    process.write(input);
    process.closeWriteChannel();
    QSignalSpy finished(&process, &QProcess::finished);
    if (!finished.wait(20000))
        process.kill();
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace

class TestCheckTool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void snapshotCommand_data();
    void snapshotCommand();
    void fetchCommand();
    void fetchNamesAddressTypos_data();
    void fetchNamesAddressTypos();
    void feedAndVersionCommands_data();
    void feedAndVersionCommands();
    void usageErrors();
};

void TestCheckTool::snapshotCommand_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");

    const QByteArray demo = SnapshotJson::write(DemoData::snapshot());
    QTest::newRow("demo round trip") << demo << 0 << demo + "\n";
    QTest::newRow("byte order mark first") << "\xEF\xBB\xBF" + demo << 0 << demo + "\n";
    QTest::newRow("snake case in, field names out")
        << QByteArray(R"({"owner_name":"K","headline":"h","metrics":[],"items":[],"color":1})") << 0
        << QByteArray("{\"ownerName\":\"K\",\"headline\":\"h\",\"metrics\":[],\"items\":[]}\n");
    QTest::newRow("bad unread") << QByteArray(R"({"ownerName":"K","headline":"h","metrics":[],"items":[
        {"id":"1","section":"Orders","title":"t","subtitle":"s","unread":1}]})")
                                << 1 << QByteArray("items[0].unread: expected true or false, found the number 1\n");
}

void TestCheckTool::snapshotCommand()
{
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);

    const Run run = runTool({u"snapshot"_s, u"-"_s}, input);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(exitCode == 0 ? run.out : run.err, output);
}

void TestCheckTool::fetchCommand()
{
    TestHttpServer server;
    server.route(TestPaths::snapshot, TestHttpServer::Response::json(SnapshotJson::write(DemoData::snapshot())));
    Run run = runTool({u"fetch"_s, u" "_s + server.baseUrl().toString() + u"\n"_s});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("online\nmetrics: 4\nOrders: 3\nInventory: 3\nFinance: 3\nVendors: 3\n"));

    server.route(TestPaths::snapshot, TestHttpServer::Response::json("{}", 503));
    run = runTool({u"fetch"_s, server.baseUrl().toString()});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray("offline: The Orvane ERP server returned status 503.\n"));

    run = runTool({u"fetch"_s, u"   "_s});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray("offline: The Orvane ERP server address is invalid.\n"));
}

void TestCheckTool::fetchNamesAddressTypos_data()
{
    // The client's table of typos is in the client's tests; the tool prints its messages.
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("output");

    const QByteArray noScheme = "offline: The Orvane ERP server address must start with http:// or https://.\n";
    const QByteArray invalid = "offline: The Orvane ERP server address is invalid.\n";
    QTest::newRow("host and port without scheme") << u"localhost:8086"_s << noScheme;
    QTest::newRow("scheme only") << u"http://"_s << invalid;
}

void TestCheckTool::fetchNamesAddressTypos()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, output);

    const Run run = runTool({u"fetch"_s, address});
    QCOMPARE(run.out, output);
    QCOMPARE(run.exitCode, 1);
}

void TestCheckTool::feedAndVersionCommands_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("newer") << QStringList{u"--current"_s, u"1.0"_s}
                           << QByteArray(R"({"version":"1.1","download_url":"https://d.example/x"})") << 0
                           << QByteArray(R"({"version":"1.1","notes":"","downloadURL":"https://d.example/x",)")
            + R"("appStoreURL":"https://apps.orvane.invalid/search?term=Orvane%20ERP"})" + "\n";
    QTest::newRow("not newer") << QStringList{u"--current"_s, u"1.1"_s} << QByteArray(R"({"version":"1.1"})") << 1
                               << QByteArray("no update: 1.1 is not newer than 1.1\n");
    QTest::newRow("byte order mark first") << QStringList{u"--current"_s, u"1.1"_s}
                                           << QByteArray("\xEF\xBB\xBF"
                                                         R"({"version":"1.1"})")
                                           << 1 << QByteArray("no update: 1.1 is not newer than 1.1\n");
    QTest::newRow("unreadable") << QStringList() << QByteArray(R"({"version":2})") << 1
                                << QByteArray(
                                       "no update: unreadable feed: version: expected text, found the number 2\n");
}

void TestCheckTool::feedAndVersionCommands()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, feed);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);

    const Run run = runTool(QStringList{u"feed"_s, u"-"_s} + args, feed);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, output);

    QCOMPARE(runTool({u"version"_s, u"1.10"_s, u"1.9"_s}).out, QByteArray("true\n"));
    QCOMPARE(runTool({u"version"_s, u"v2.0"_s, u"1.9"_s}).out, QByteArray("false\n"));
}

void TestCheckTool::usageErrors()
{
    QCOMPARE(runTool({}).exitCode, 2);
    QCOMPARE(runTool({u"frobnicate"_s}).exitCode, 2);
    QCOMPARE(runTool({u"version"_s, u"1"_s}).exitCode, 2);
    const Run missing = runTool({u"snapshot"_s, u"/nonexistent/snapshot.json"_s});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY(missing.err.startsWith("cannot read /nonexistent/snapshot.json"));
}

QTEST_GUILESS_MAIN(TestCheckTool)
#include "tst_checktool.moc"
