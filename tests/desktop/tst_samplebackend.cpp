// The sample backend as the README uses it: started as a process, it serves
// its bundled snapshot to the application's real load, on loopback only, and
// names each version of it so that an unchanged one costs no body.

#include "StateFixture.h"

#include "state/AppViewModel.h"
#include "stores/AppSettings.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The backend started as a process on a free port, serving `arguments`.
struct RunningBackend
{
    // Waits for the first line of output and takes the address from it. When the start fails, that
    // line does not match or none comes in time, baseUrl stays empty and the tests stop with the
    // banner as their message.
    explicit RunningBackend(const QStringList &arguments)
    {
        // Keeps standard error out of standard output, so the first line read below can only be
        // one the backend printed there.
        process.setProcessChannelMode(QProcess::SeparateChannels);
        // Port 0 leaves the choice to the system, so the real port is known only from the banner.
        process.start(QStringLiteral(SAMPLE_BACKEND), QStringList{u"--port"_s, u"0"_s} + arguments);
        if (!process.waitForStarted(10'000))
            return;
        QDeadlineTimer deadline(15'000);
        // Ends on a full line, after 15 seconds or when the process has ended. The short waits of
        // 200 ms let the deadline be looked at between them.
        while (!process.canReadLine() && !deadline.hasExpired() && process.state() == QProcess::Running)
            process.waitForReadyRead(200);
        banner = QString::fromUtf8(process.readLine());
        // The group captures scheme, host and port but not the snapshot's path: the path must
        // follow in the banner, and callers append it to baseUrl themselves.
        const QRegularExpression served(u"at (http://127\\.0\\.0\\.1:\\d+)"_s
                                        + QRegularExpression::escape(QString::fromLatin1(TestPaths::snapshot)));
        if (const QRegularExpressionMatch match = served.match(banner); match.hasMatch())
            baseUrl = match.captured(1);
        else
            banner += QString::fromUtf8(process.readAllStandardError());
    }
    ~RunningBackend()
    {
        // The wait gives the process up to 10 seconds to end before its QProcess member is
        // destroyed.
        process.terminate();
        process.waitForFinished(10'000);
    }
    // The lines it logged for the requests so far.
    QString log()
    {
        // Gives output still on its way up to 200 ms to arrive. Reading drains the channel, so a
        // second call returns only what was logged after the first.
        process.waitForReadyRead(200);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QProcess process;
    QString banner;
    QString baseUrl; // empty when it did not start
};

// A copy of the bundled sample, to be changed by the test.
QString copyOfSample(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(u"snapshot.json"_s);
    QFile::copy(QStringLiteral(SAMPLE_SNAPSHOT), path);
    // The copy takes over the permissions of its source, which may be read-only, while the test
    // opens it for writing.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// One GET, awaited.
std::unique_ptr<QNetworkReply> fetch(QNetworkAccessManager &session, const QNetworkRequest &request)
{
    std::unique_ptr<QNetworkReply> reply(session.get(request));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // The spy is in place before this check. For a reply that has already finished, the signal
    // would not come again and the wait would run its full 10 seconds. A reply that times out is
    // returned unfinished, and its status then reads as 0.
    if (!reply->isFinished())
        finished.wait(10'000);
    return reply;
}

} // namespace

class TestSampleBackend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void servesTheSampleToTheApplication();
    void answersWhatTheRequestNames_data();
    void answersWhatTheRequestNames();
    void badArgumentsAreRefused_data();
    void badArgumentsAreRefused();
};

void TestSampleBackend::servesTheSampleToTheApplication()
{
    // Declared before the backend, so the process is ended before the directory with its file is
    // removed.
    QTemporaryDir dir;
    const QString file = copyOfSample(dir);
    RunningBackend backend({file});
    QVERIFY2(!backend.baseUrl.isEmpty(), qPrintable(backend.banner));

    // The fixture's own server is the update host, with no appcast: the check finds nothing.
    StateFixture state;
    state.loadFrom(backend.baseUrl);
    const AppViewModel &viewModel = *state.viewModel();

    QVERIFY2(!viewModel.isOffline(), qPrintable(viewModel.errorMessage().value_or(QString())));
    QCOMPARE(viewModel.snapshot().ownerName, u"Harbour Lane Supplies"_s);
    QCOMPARE(viewModel.snapshot().items.size(), 9);

    // Asked again, the unchanged file costs no body.
    state.load();
    // Two views of the same thing: the application reports that nothing changed, and the backend's
    // log shows that it was a 304 that told it so.
    QVERIFY(viewModel.lastLoad()->changedNothing());
    const QString logged = backend.log();
    QVERIFY2(logged.contains(u"-> 304"_s), qPrintable(logged));

    // An edit is read at the next request and shown.
    QFile edited(file);
    QVERIFY(edited.open(QIODevice::ReadWrite));
    QByteArray text = edited.readAll();
    text.replace("Harbour Lane Supplies", "Harbour Lane Traders");
    // Emptying the file first keeps a tail of the old text from staying behind: "Traders" is one
    // byte shorter than "Supplies".
    QVERIFY(edited.resize(0) && edited.write(text) == text.size());
    // Closing writes out what is still buffered, so the other process reads the whole edit at the
    // next load.
    edited.close();
    state.load();
    QVERIFY(!viewModel.lastLoad()->changedNothing());
    QCOMPARE(viewModel.snapshot().ownerName, u"Harbour Lane Traders"_s);
}

void TestSampleBackend::answersWhatTheRequestNames_data()
{
    // "$etag" and "$date" stand for what the first answer sent, "$older" for
    // a day before that date.
    QTest::addColumn<QByteArray>("ifNoneMatch");
    // In both header columns an empty value means that the header is not sent at all.
    QTest::addColumn<QByteArray>("ifModifiedSince");
    QTest::addColumn<int>("status");

    QTest::newRow("its tag") << QByteArray("$etag") << QByteArray() << 304;
    QTest::newRow("its tag, weak") << QByteArray("W/$etag") << QByteArray() << 304;
    QTest::newRow("its tag in a list") << QByteArray("\"old\", $etag") << QByteArray() << 304;
    QTest::newRow("any tag") << QByteArray("*") << QByteArray() << 304;
    QTest::newRow("another tag") << QByteArray("\"old\"") << QByteArray() << 200;
    QTest::newRow("its date") << QByteArray() << QByteArray("$date") << 304;
    QTest::newRow("an older date") << QByteArray() << QByteArray("$older") << 200;
    QTest::newRow("a date that does not read") << QByteArray() << QByteArray("yesterday") << 200;
    // The date alone would give 304, as in the row "its date". With a tag present the date is not
    // looked at, and "old" does not match, so the body is sent.
    QTest::newRow("another tag decides over its date") << QByteArray("\"old\"") << QByteArray("$date") << 200;
}

void TestSampleBackend::answersWhatTheRequestNames()
{
    QFETCH(QByteArray, ifNoneMatch);
    QFETCH(QByteArray, ifModifiedSince);
    QFETCH(int, status);

    // No file is named here, so the bundled sample is served. Each data row starts a process of
    // its own.
    RunningBackend backend({u"--no-store"_s});
    QVERIFY2(!backend.baseUrl.isEmpty(), qPrintable(backend.banner));
    QNetworkAccessManager session;
    const QNetworkRequest plain(QUrl(backend.baseUrl + QString::fromLatin1(TestPaths::snapshot)));
    const auto first = fetch(session, plain);
    QCOMPARE(first->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const QByteArray etag = first->rawHeader("ETag");
    const QByteArray date = first->rawHeader("Last-Modified");
    // The leading quote rules out a weak tag, which would begin with W/, and the size rules out an
    // empty pair of quotes.
    QVERIFY2(etag.startsWith('"') && etag.endsWith('"') && etag.size() > 2, etag.constData());
    QCOMPARE(first->rawHeader("Cache-Control"), QByteArray("no-store"));
    // The C locale gives the English day and month names that HTTP dates use. GMT is literal text
    // in the format, so the same format prints the date again, one day earlier, for "$older".
    const QDateTime modified = QLocale::c().toDateTime(QString::fromLatin1(date), u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s);
    QVERIFY2(modified.isValid(), date.constData());
    const QByteArray older =
        QLocale::c().toString(modified.addDays(-1), u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s).toLatin1();

    QNetworkRequest conditional = plain;
    // With a first tag of "abc", the value "old", $etag is sent as "old", "abc".
    if (!ifNoneMatch.isEmpty())
        conditional.setRawHeader("If-None-Match", QByteArray(ifNoneMatch).replace("$etag", etag));
    if (!ifModifiedSince.isEmpty())
        conditional.setRawHeader("If-Modified-Since",
                                 QByteArray(ifModifiedSince).replace("$date", date).replace("$older", older));
    // Qt's own cache stays out of it: the backend decides.
    conditional.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    const auto second = fetch(session, conditional);
    QCOMPARE(second->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    QCOMPARE(second->rawHeader("ETag"), etag);
    // A 304 must come without a body and a 200 with one; the tag checked above is the same in both
    // cases.
    QCOMPARE(second->readAll().isEmpty(), status == 304);
}

void TestSampleBackend::badArgumentsAreRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("port not a number") << QStringList{u"--port"_s, u"http"_s} << u"the port must be a number"_s;
    // A number, but above 65535, the highest port there is, so it gets the same message as a word.
    QTest::newRow("port too large") << QStringList{u"--port"_s, u"70000"_s} << u"the port must be a number"_s;
    QTest::newRow("missing file") << QStringList{u"--port"_s, u"0"_s, u"/nonexistent/snapshot.json"_s}
                                  << u"cannot read /nonexistent/snapshot.json"_s;
    QTest::newRow("two files") << QStringList{u"a.json"_s, u"b.json"_s} << u"at most one file"_s;
}

void TestSampleBackend::badArgumentsAreRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QProcess backend;
    backend.start(QStringLiteral(SAMPLE_BACKEND), arguments);
    // A backend that accepted the arguments would go on serving, and the test would fail here
    // after 10 seconds.
    QVERIFY(backend.waitForFinished(10'000));
    QVERIFY(backend.exitCode() != 0);
    const QString error = QString::fromUtf8(backend.readAllStandardError());
    QVERIFY2(error.contains(message), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestSampleBackend)
#include "tst_samplebackend.moc"
