#include "model/DemoData.h"
#include "json/SnapshotJson.h"

#include "TestHttpServer.h"
#include "TestPaths.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QByteArray snapshotPath = TestPaths::snapshot;

// Room for the tool itself, its threads and a body at the snapshot's ceiling
// (512 MiB), and well below the 2 GB a peer may announce.
constexpr int addressSpaceKiB = 1536 * 1024;

struct Run
{
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// `orvane-erp-check fetch BASE_URL` with its address space limited by the
// shell, while this process keeps serving its loopback server.
Run fetchUnderLimit(const QUrl &base)
{
    QProcess process;
    process.start(u"/bin/sh"_s,
                  {u"-c"_s, u"ulimit -v \"$1\" && exec \"$2\" fetch \"$3\""_s, u"sh"_s,
                   QString::number(addressSpaceKiB), QString::fromUtf8(CHECK_TOOL), base.toString()});
    QSignalSpy finished(&process, &QProcess::finished);
    if (!finished.wait(150000)) {
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus(), process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace

Q_DECLARE_METATYPE(TestHttpServer::Response)

// What a peer can make the client allocate, under a real memory limit: the
// process ends with its message, never with std::bad_alloc.
class TestMemoryLimit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void fetchEndsWithItsMessage_data();
    void fetchEndsWithItsMessage();
};

void TestMemoryLimit::initTestCase()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves terabytes of address space for its shadow memory, so no process of this "
          "build starts under an address-space limit");
#endif
}

void TestMemoryLimit::fetchEndsWithItsMessage_data()
{
    using Response = TestHttpServer::Response;
    QTest::addColumn<Response>("response");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");

    // $ADDRESS stands for the address the tool names as asked.
    const QByteArray tooLarge = "offline: The Orvane ERP server sent more than 512 MB. Check that the address leads "
                                "to the Orvane ERP server and not to another service.\naddress: $ADDRESS\n";

    // The limit leaves room for an ordinary load.
    const QByteArray snapshot = SnapshotJson::write(DemoData::snapshot());
    QTest::newRow("a snapshot")
        << Response::json(snapshot) << 0
        << "online\nmetrics: 4\nOrders: 3\nInventory: 3\nFinance: 3\nVendors: 3\nvalidators: none; every refresh of "
           "every client downloads the whole snapshot again. Send an ETag (or a Last-Modified) with it, and answer "
           "304 Not Modified to a request whose If-None-Match names it\ncontent encoding: none ("
            + QByteArray::number(snapshot.size())
            + " bytes travelled); compressing the snapshot (gzip) would make each full download smaller\n"
              "cache control: none\n";

    Response announcing = Response::json("{}");
    announcing.contentLength = false;
    announcing.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray("2000000000")));
    QTest::newRow("announces 2 GB") << announcing << 1 << tooLarge;

    // Streams past the real ceiling of 512 MiB, with no length announced.
    Response endless = Response::json(R"({"level":"info","message":"request served"})"
                                      "\n");
    endless.behaviour = TestHttpServer::Behaviour::endless;
    endless.endlessBytes = qint64(3) << 30;
    QTest::newRow("streams without end") << endless << 1 << tooLarge;
}

void TestMemoryLimit::fetchEndsWithItsMessage()
{
    QFETCH(TestHttpServer::Response, response);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);

    TestHttpServer server;
    server.route(snapshotPath, response);
    const Run run = fetchUnderLimit(server.baseUrl());
    QVERIFY2(run.exitStatus == QProcess::NormalExit, run.err.constData());
    QCOMPARE(run.out, QByteArray(output).replace("$ADDRESS", QByteArray(server.baseUrl().toEncoded() + snapshotPath)));
    QCOMPARE(run.exitCode, exitCode);
    // Qt may send the GET again once over a new connection when the first one closes early.
    const int requests = server.requestCount(snapshotPath);
    QVERIFY2(requests >= 1 && requests <= 2, qPrintable(QString::number(requests)));
}

QTEST_GUILESS_MAIN(TestMemoryLimit)
#include "tst_memorylimit.moc"
