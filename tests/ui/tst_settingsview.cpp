#include "identity/AppIdentity.h"
#include "model/DemoData.h"
#include "net/NetworkReachability.h"
#include "state/AppViewModel.h"
#include "state/AutoRefresh.h"
#include "stores/AppSettings.h"
#include "stores/KeptSnapshot.h"
#include "stores/LoginStart.h"
#include "ui/screens/SettingsView.h"
#include "ui/views/ElidedValueLabel.h"
#include "ui/views/OfflineBanner.h"
#include "ui/wiring/PanelHost.h"
#include "update/Theme.h"
#include "update/UpdateService.h"
#include "json/SnapshotJson.h"

#include "ReadOnlyFolder.h"
#include "ShowWindow.h"
#include "StateFixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Large enough that every row is in view, so clicks land where the user would click.
constexpr QSize screenSize(800, 900);

const QByteArray snapshotPath = TestPaths::snapshot;
const QByteArray appcastPath = TestPaths::appcast;

// An appcast that offers this build's own version, whichever it is: nothing newer.
QByteArray appcastOfThisBuild()
{
    return R"({"version":")" + QString(AppIdentity::buildVersion).toUtf8() + R"("})";
}

// The snapshot in a few pieces, a noticeable pause between them.
void serveSnapshot(StateFixture &backend, TestHttpServer::Behaviour behaviour = TestHttpServer::Behaviour::normal)
{
    auto response = TestHttpServer::Response::json(SnapshotJson::write(DemoData::snapshot()));
    response.behaviour = behaviour;
    response.dripBytes = std::max<qsizetype>(16, response.body.size() / 4);
    response.dripPause = 150ms;
    backend.server().route(snapshotPath, response);
}

template<typename T = QLabel>
T *child(const QWidget &view, const QString &name)
{
    T *widget = view.findChild<T *>(name);
    if (!widget)
        qFatal("no widget named %s", qPrintable(name));
    return widget;
}

// What the address is before anything is stored.
const QString defaultAddress = u"http://127.0.0.1:8086"_s;

QString storedBaseURL()
{
    return AppSettings::openStore()->value(u"erpBaseURL"_s).toString();
}

enum class StatusScenario { firstLoadCrawling, online, failed, reloadingAfterFailure, lateAnswerAfterFailure };

} // namespace

Q_DECLARE_METATYPE(StatusScenario)

class TestSettingsView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formShowsGroupsAndFixedRows();
    void updatesRow_data();
    void updatesRow();
    void checkShowsItIsChecking();
    void statusRows_data();
    void statusRows();
    void typingStoresEveryKeystroke();
    void typedPasswordNeverReachesTheFile_data();
    void typedPasswordNeverReachesTheFile();
    void addressNotKeptIsSaid();
    void figuresNotKeptAreSaid();
    void aFolderOthersCanChangeIsSaid_data();
    void aFolderOthersCanChangeIsSaid();
    void aStrayKeystrokeKeepsTheKeptFigures();
    void resetShowsDefaultInField();
    void passwordMaskedAndKeptPrivate();
    void reconnectFromOffline();
    void statusSaysWhichAddressItBelongsTo();
    void longAddressIsCutNotItsLabel();
    void tasksOutliveTheScreen();
    void loadsOfItsOwnAndOfflineFigures();
    void startAtLoginIsTheAutostartEntry();
    void keepingInThePanelNeedsAPanel();
    void notifiedSectionsAreChecked();
    void refreshChoiceStartsTimedLoads();
};

void TestSettingsView::formShowsGroupsAndFixedRows()
{
    StateFixture backend(5s, 5s);
    AppViewModel *viewModel = backend.viewModel();
    SettingsView view(viewModel, {});

    QCOMPARE(view.navigationTitle(), u"Settings"_s);
    QStringList titles;
    for (const QGroupBox *group : view.findChildren<QGroupBox *>())
        titles << group->title();
    QCOMPARE(titles,
             (QStringList{u"Updates"_s, u"Backend"_s, u"Desktop"_s, u"Notifications"_s, u"Status"_s, u"About"_s}));

    QCOMPARE(child(view, u"currentVersionValueLabel"_s)->text(), Theme::currentVersion());
    QCOMPARE(child(view, u"appValueLabel"_s)->text(), u"Orvane ERP"_s);
    QCOMPARE(child(view, u"aboutVersionValueLabel"_s)->text(), Theme::currentVersion());
    QVERIFY(child(view, u"detailValueLabel"_s)->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(child<QLineEdit>(view, u"baseUrlLineEdit"_s)->inputMethodHints() & Qt::ImhUrlCharactersOnly);
}

// The middle row of the updates group after one press of "Check for updates":
// nothing, what the check found out when it offers nothing, or "Latest" with
// the download button for the update's download link when it has one. A
// failed check never reads as "up to date".
void TestSettingsView::updatesRow_data()
{
    QTest::addColumn<bool>("check");
    QTest::addColumn<QByteArray>("appcast");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("latest");
    QTest::addColumn<QString>("outcome"); // the secondary text row; empty: none
    QTest::addColumn<QUrl>("link");
    QTest::addColumn<bool>("updateHost");

    const QUrl none;
    const QString upToDate = u"You're up to date."_s;
    const QString failed = u"Couldn't check for updates."_s;
    QTest::newRow("no check yet") << false << QByteArray() << 200 << QString() << QString() << none << true;
    QTest::newRow("same version") << true << appcastOfThisBuild() << 200 << QString() << upToDate << none << true;
    QTest::newRow("older version") << true << QByteArray(R"({"version":"0.9"})") << 200 << QString() << upToDate << none
                                   << true;
    QTest::newRow("appcast missing: failed") << true << QByteArray() << 404 << QString() << failed << none << true;
    QTest::newRow("unreadable appcast: failed")
        << true << QByteArray(R"({"version":2})") << 200 << QString() << failed << none << true;
    QTest::newRow("no update host, before a check")
        << false << QByteArray() << 200 << QString() << u"Updates are not checked in this build."_s << none << false;
    QTest::newRow("no update host, after a load's check")
        << true << QByteArray(R"({"version":"999.0.0"})") << 200 << QString()
        << u"Updates are not checked in this build."_s << none << false;
    QTest::newRow("both links: the build")
        << true
        << QByteArray(R"({"version":"999.0.0","downloadUrl":"https://dl.example/erp.tar.gz",)"
                      R"("appStoreUrl":"https://store.example/erp"})")
        << 200 << u"999.0.0"_s << QString() << QUrl(u"https://dl.example/erp.tar.gz"_s) << true;
    QTest::newRow("store page only") << true
                                     << QByteArray(
                                            R"({"version":"999.0.0","app_store_url":"https://store.example/erp"})")
                                     << 200 << u"999.0.0"_s << QString() << QUrl(u"https://store.example/erp"_s)
                                     << true;
    QTest::newRow("no links named: store search")
        << true << QByteArray(R"({"version":"999.0.0"})") << 200 << u"999.0.0"_s << QString()
        << QUrl(UpdateService::appStoreSearchAddress()) << true;
    QTest::newRow("no usable link: no button")
        << true << QByteArray(R"({"version":"999.0.0","appStoreUrl":"not a link"})") << 200 << u"999.0.0"_s << QString()
        << none << true;
    QTest::newRow("ampersand in version")
        << true << QByteArray(R"({"version":"999.0.0&b","downloadUrl":"https://dl.example/b"})") << 200
        << u"999.0.0&b"_s << QString() << QUrl(u"https://dl.example/b"_s) << true;
}

void TestSettingsView::updatesRow()
{
    QFETCH(bool, check);
    QFETCH(QByteArray, appcast);
    QFETCH(int, status);
    QFETCH(QString, latest);
    QFETCH(QString, outcome);
    QFETCH(QUrl, link);
    QFETCH(bool, updateHost);

    StateFixture backend(5s, 5s, updateHost ? StateFixture::UpdateHost::sameServer : StateFixture::UpdateHost::none);
    backend.server().route(appcastPath, TestHttpServer::Response::json(appcast, status));
    AppViewModel *viewModel = backend.viewModel();
    QList<QUrl> opened;
    SettingsView view(viewModel, [&opened](const QUrl &url) { opened << url; });
    QVERIFY(showScreen(view, screenSize));
    auto *checkButton = child<QPushButton>(view, u"checkForUpdatesButton"_s);
    // A build that never checks offers no button.
    QCOMPARE(checkButton->isVisible(), updateHost);

    if (check) {
        if (updateHost) {
            QTest::mouseClick(checkButton, Qt::LeftButton);
        } else {
            serveSnapshot(backend);
            QCoro::waitFor(viewModel->load());
        }
        QTRY_VERIFY(viewModel->didCheckUpdates());
    }

    auto *latestValue = child(view, u"latestValueLabel"_s);
    auto *upToDateLabel = child(view, u"upToDateLabel"_s);
    auto *downloadButton = child<QPushButton>(view, u"downloadButton"_s);
    QTRY_COMPARE(latestValue->isVisible(), !latest.isEmpty());
    QCOMPARE(latestValue->text(), latest);
    QCOMPARE(upToDateLabel->isVisible(), !outcome.isEmpty());
    if (!outcome.isEmpty())
        QCOMPARE(upToDateLabel->text(), outcome);
    QCOMPARE(downloadButton->isVisible(), !link.isEmpty());
    QCOMPARE(checkButton->isVisible(), updateHost);
    QCOMPARE(backend.server().requestCount(appcastPath), updateHost && check ? 1 : 0);

    if (!link.isEmpty()) {
        // What the user reads: an ampersand is shown, not turned into a shortcut.
        QCOMPARE(QString(downloadButton->text()).replace(u"&&"_s, u"&"_s), u"Download v"_s + latest);
        QVERIFY(downloadButton->isEnabled());
        QTest::mouseClick(downloadButton, Qt::LeftButton);
        QCOMPARE(opened, QList<QUrl>{link});
    }
    QCOMPARE(viewModel->update().has_value(), !latest.isEmpty());
}

// While a check crawls its button says so, and the row keeps the last result.
void TestSettingsView::checkShowsItIsChecking()
{
    StateFixture backend(5s, 5s);
    TestHttpServer::Response stall;
    stall.behaviour = TestHttpServer::Behaviour::stall;
    backend.server().route(appcastPath, stall);
    AppViewModel *viewModel = backend.viewModel();
    SettingsView view(viewModel, {});
    QVERIFY(showScreen(view, screenSize));
    auto *checkButton = child<QPushButton>(view, u"checkForUpdatesButton"_s);
    QCOMPARE(checkButton->text(), u"Check for updates"_s);

    QSignalSpy received(&backend.server(), &TestHttpServer::requestReceived);
    QTest::mouseClick(checkButton, Qt::LeftButton);
    QVERIFY(received.wait());
    QTRY_COMPARE(checkButton->text(), u"Checking for updates…"_s);
    QVERIFY(!child(view, u"upToDateLabel"_s)->isVisible());

    // The stalled check ends at its time-out, as a failure.
    QTRY_COMPARE_WITH_TIMEOUT(checkButton->text(), u"Check for updates"_s, 15'000);
    QCOMPARE(child(view, u"upToDateLabel"_s)->text(), u"Couldn't check for updates."_s);
}

// "Detail" shows only while offline with a message, whatever brought the state
// there; while a load waits for its answer the connection isn't known.
void TestSettingsView::statusRows_data()
{
    QTest::addColumn<StatusScenario>("scenario");
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("detail"); // empty: no row

    QTest::newRow("first load crawling") << StatusScenario::firstLoadCrawling << u"Connecting…"_s << QString();
    QTest::newRow("online, no message") << StatusScenario::online << u"Connected"_s << QString();
    QTest::newRow("offline, message") << StatusScenario::failed << u"Offline (demo)"_s
                                      << u"The Orvane ERP server is unavailable or under maintenance (status 503)."_s;
    QTest::newRow("reloading after a failure")
        << StatusScenario::reloadingAfterFailure << u"Connecting…"_s << QString();
    QTest::newRow("late answer after a newer failure") << StatusScenario::lateAnswerAfterFailure << u"Offline (demo)"_s
                                                       << u"The Orvane ERP server address is invalid."_s;
}

void TestSettingsView::statusRows()
{
    QFETCH(StatusScenario, scenario);
    QFETCH(QString, connection);
    QFETCH(QString, detail);

    StateFixture backend(5s, 5s);
    backend.server().route(appcastPath, TestHttpServer::Response::json({}, 404));
    AppViewModel *viewModel = backend.viewModel();

    std::optional<QCoro::Task<>> pending;
    switch (scenario) {
    case StatusScenario::firstLoadCrawling: {
        serveSnapshot(backend, TestHttpServer::Behaviour::stall);
        QSignalSpy received(&backend.server(), &TestHttpServer::requestReceived);
        pending = viewModel->load();
        QVERIFY(received.wait());
        break;
    }
    case StatusScenario::online:
        serveSnapshot(backend);
        QCoro::waitFor(viewModel->load());
        break;
    case StatusScenario::failed:
        backend.server().route(snapshotPath, TestHttpServer::Response::json("{}", 503));
        QCoro::waitFor(viewModel->load());
        break;
    case StatusScenario::reloadingAfterFailure: {
        backend.server().route(snapshotPath, TestHttpServer::Response::json("{}", 503));
        QCoro::waitFor(viewModel->load());
        // Looked at while the next load waits for an answer that never comes.
        serveSnapshot(backend, TestHttpServer::Behaviour::stall);
        QSignalSpy received(&backend.server(), &TestHttpServer::requestReceived);
        pending = viewModel->load();
        QVERIFY(received.wait());
        break;
    }
    case StatusScenario::lateAnswerAfterFailure: {
        // Two overlapping loads: the newer one fails at once, and the older,
        // slow one is cancelled; the newer outcome stands.
        serveSnapshot(backend, TestHttpServer::Behaviour::drip);
        QSignalSpy received(&backend.server(), &TestHttpServer::requestReceived);
        auto slow = viewModel->load();
        QVERIFY(received.wait());
        viewModel->settings().setBaseURL(QString());
        QCoro::waitFor(viewModel->load());
        QVERIFY(viewModel->isOffline());
        QCoro::waitFor(slow);
        QVERIFY(viewModel->isOffline());
        break;
    }
    }

    SettingsView view(viewModel, {});
    QVERIFY(showScreen(view, screenSize));
    auto *detailValue = child(view, u"detailValueLabel"_s);
    QCOMPARE(child(view, u"connectionValueLabel"_s)->text(), connection);
    QCOMPARE(detailValue->isVisible(), !detail.isEmpty());
    if (!detail.isEmpty())
        QCOMPARE(detailValue->text(), detail);

    if (pending)
        QCoro::waitFor(*pending);
}

void TestSettingsView::typingStoresEveryKeystroke()
{
    StateFixture backend(5s, 5s);
    auto viewModel = std::make_unique<AppViewModel>(backend.services());
    SettingsView view(viewModel.get(), {});
    QVERIFY(showScreen(view, screenSize));
    auto *field = child<QLineEdit>(view, u"baseUrlLineEdit"_s);
    QCOMPARE(field->text(), defaultAddress);
    QVERIFY(!AppSettings::openStore()->contains(u"erpBaseURL"_s));

    QSignalSpy writes(&viewModel->settings(), &AppSettings::objectWillChange);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(storedBaseURL(), QString());

    const QString typed = u"https://erp.example:9443/base"_s;
    // The port's digits could be a password's start until the '/' comes.
    const qsizetype colon = typed.lastIndexOf(u':');
    const qsizetype slash = typed.indexOf(u'/', colon);
    for (qsizetype i = 0; i < typed.size(); ++i) {
        QTest::keyClick(field, typed.at(i).toLatin1());
        QCOMPARE(storedBaseURL(), i > colon && i < slash ? typed.left(colon + 1) : typed.left(i + 1));
    }
    QCOMPARE(writes.size(), typed.size() + 1);

    // Typing in the middle: the field isn't rewritten under the cursor.
    QSignalSpy changed(&viewModel->settings(), &AppSettings::baseURLChanged);
    field->setCursorPosition(int(typed.indexOf(u"/base")));
    QTest::keyClick(field, '/');
    QTest::keyClick(field, 'x');
    const QString edited = u"https://erp.example:9443/x/base"_s;
    QCOMPARE(changed.size(), 2);
    QCOMPARE(field->text(), edited);
    QCOMPARE(field->cursorPosition(), int(typed.indexOf(u"/base")) + 2);
    QCOMPARE(writes.size(), typed.size() + 3);

    QCoreApplication::processEvents();
    QVERIFY(!viewModel->isLoading());
    QVERIFY(backend.server().requests().isEmpty());

    // What the next launch reads.
    QCOMPARE(AppSettings().baseURL(), edited);
    QCOMPARE(viewModel->settings().baseURL(), edited);
}

// Typed key by key into the field, a password that starts with digits reads
// like a port until its '@': none of it reaches the settings file, which
// others may read. What is left when typing ends is written as it stands.
void TestSettingsView::typedPasswordNeverReachesTheFile_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("ending");    // how typing ends: tab, return, quit
    QTest::addColumn<QString>("stored");    // in the file once it has ended
    QTest::addColumn<QByteArray>("secret"); // never in the file

    QTest::newRow("digits first") << u"https://user:4711S3cretPW@erp.example/"_s << u"tab"_s
                                  << u"https://user@erp.example/"_s << QByteArray("4711");
    QTest::newRow("digits only") << u"https://user:4711@erp.example"_s << u"return"_s << u"https://user@erp.example"_s
                                 << QByteArray(":4");
    QTest::newRow("a port, left with Tab")
        << u"http://erp.local:9000"_s << u"tab"_s << u"http://erp.local:9000"_s << QByteArray();
    QTest::newRow("a port, then quit") << u"http://erp.local:9000"_s << u"quit"_s << u"http://erp.local:9000"_s
                                       << QByteArray();
}

void TestSettingsView::typedPasswordNeverReachesTheFile()
{
    QFETCH(QString, typed);
    QFETCH(QString, ending);
    QFETCH(QString, stored);
    QFETCH(QByteArray, secret);
    StateFixture backend(5s, 5s);
    auto viewModel = std::make_unique<AppViewModel>(backend.services());
    auto view = std::make_unique<SettingsView>(viewModel.get(), OpenURL{});
    QVERIFY(showScreen(*view, screenSize));
    auto *field = child<QLineEdit>(*view, u"baseUrlLineEdit"_s);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);

    const auto fileContent = [&backend] {
        QFile file(backend.settings().filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    for (const QChar c : typed) {
        QTest::keyClick(field, c.toLatin1());
        const QByteArray content = fileContent();
        QVERIFY2(secret.isEmpty() || !content.contains(secret), content.constData());
        QVERIFY2(!content.contains("S3cretPW"), content.constData());
    }
    // Another window coming forward does not end the typing.
    QFocusEvent deactivated(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(field, &deactivated);
    if (!secret.isEmpty())
        QVERIFY(!fileContent().contains(secret));
    else
        QCOMPARE(storedBaseURL(), u"http://erp.local:"_s);

    if (ending == u"tab"_s) {
        QTest::keyClick(field, Qt::Key_Tab);
        QVERIFY(!field->hasFocus());
    } else if (ending == u"return"_s) {
        QTest::keyClick(field, Qt::Key_Return);
    } else {
        view.reset();
        viewModel.reset();
    }
    QCOMPARE(storedBaseURL(), stored);
    QVERIFY(secret.isEmpty() || !fileContent().contains(secret));
    if (viewModel)
        QTRY_VERIFY(!viewModel->isLoading());
}

void TestSettingsView::addressNotKeptIsSaid()
{
    StateFixture backend(5s, 5s);
    auto viewModel = std::make_unique<AppViewModel>(backend.services());
    SettingsView view(viewModel.get(), {});
    QVERIFY(showScreen(view, screenSize));
    auto *field = child<QLineEdit>(view, u"baseUrlLineEdit"_s);
    QLabel *problem = child(view, u"storeProblemLabel"_s);
    QVERIFY(!problem->isVisible());

    const QString folder = QFileInfo(backend.settings().filePath()).path();
    QVERIFY(QDir().mkpath(folder));
    ReadOnlyFolder readOnly(folder);
    if (!readOnly.isReadOnly())
        QSKIP(qPrintable(u"the folder cannot be made read-only: "_s + readOnly.whyNot()));
    field->setFocus();
    field->end(false);
    QTest::keyClick(field, '/');
    QTRY_VERIFY(problem->isVisible());
    QCOMPARE(problem->text(), u"Couldn't save the address: the settings folder is read-only"_s);
    QCOMPARE(field->text(), defaultAddress + u"/"_s);

    // The next keystroke tries again, and is kept.
    readOnly.release();
    QTest::keyClick(field, 'x');
    QTRY_VERIFY(!problem->isVisible());
    QCOMPARE(storedBaseURL(), defaultAddress + u"/x"_s);
}

// Figures that can't be kept for offline use are said under the choice,
// until a later load keeps them.
void TestSettingsView::figuresNotKeptAreSaid()
{
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    StateFixture backend(5s, 5s);
    const QByteArray body = SnapshotJson::write(DemoData::snapshot());
    backend.server().route(snapshotPath, TestHttpServer::Response::validated(body, "\"v1\""));
    AppViewModel *viewModel = backend.viewModel();
    viewModel->settings().setOfflineFigures(AppSettings::OfflineFigures::lastReceived);
    SettingsView view(viewModel, {});
    QVERIFY(showScreen(view, screenSize));
    QLabel *problem = child(view, u"keepProblemLabel"_s);
    QVERIFY(!problem->isVisible());

    ReadOnlyFolder readOnly(cache.path());
    if (!readOnly.isReadOnly())
        QSKIP(qPrintable(u"the folder cannot be made read-only: "_s + readOnly.whyNot()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Couldn't keep the figures"_s));
    QCoro::waitFor(viewModel->load());
    QTRY_VERIFY(problem->isVisible());
    QVERIFY2(problem->text().startsWith(u"Couldn't keep the figures for offline use: the cache folder "_s),
             qPrintable(problem->text()));

    readOnly.release();
    QCoro::waitFor(viewModel->load());
    QTRY_VERIFY(!problem->isVisible());
    qunsetenv("XDG_CACHE_HOME");
}

void TestSettingsView::aFolderOthersCanChangeIsSaid_data()
{
    QTest::addColumn<bool>("online");
    QTest::newRow("a load that would keep the figures") << true;
    QTest::newRow("a start offline, reading them back") << false;
}

// A cache folder others can write is neither read nor written, and Settings
// says why under the choice, whether the figures were to be kept or read back.
void TestSettingsView::aFolderOthersCanChangeIsSaid()
{
    QFETCH(bool, online);
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    const auto unset = qScopeGuard([] { qunsetenv("XDG_CACHE_HOME"); });
    const QString folder = QFileInfo(KeptSnapshot::filePath()).absolutePath();
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
    StateFixture backend(5s, 5s);
    backend.server().route(snapshotPath, TestHttpServer::Response::json(SnapshotJson::write(DemoData::snapshot())));
    AppViewModel *viewModel = backend.viewModel();
    viewModel->settings().setOfflineFigures(AppSettings::OfflineFigures::lastReceived);
    if (!online)
        viewModel->settings().setBaseURL(u"http://127.0.0.1:%1"_s.arg(TestHttpServer::closedPort()));
    SettingsView view(viewModel, {});
    QVERIFY(showScreen(view, screenSize));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"other users"_s));
    if (online)
        QCoro::waitFor(viewModel->load());
    else
        QCoro::waitFor(viewModel->restoreKeptSnapshot());
    QLabel *problem = child(view, u"keepProblemLabel"_s);
    QTRY_VERIFY(problem->isVisible());
    QCOMPARE(problem->text(),
             u"The folder for offline figures can be changed by other users; nothing is kept there."_s);
    KeptSnapshot::pool()->waitForDone();
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// A keystroke in the address field taken back, never submitted, leaves
// the kept figures as they were, and loads nothing.
void TestSettingsView::aStrayKeystrokeKeepsTheKeptFigures()
{
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    StateFixture backend(5s, 5s);
    backend.server().route(snapshotPath,
                           TestHttpServer::Response::validated(SnapshotJson::write(DemoData::snapshot()), "\"v1\""));
    AppViewModel *viewModel = backend.viewModel();
    viewModel->settings().setOfflineFigures(AppSettings::OfflineFigures::lastReceived);
    QCoro::waitFor(viewModel->load());
    KeptSnapshot::pool()->waitForDone();
    QFile kept(KeptSnapshot::filePath());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    const QByteArray before = kept.readAll();
    kept.close();

    SettingsView view(viewModel, {});
    QVERIFY(showScreen(view, screenSize));
    auto *field = child<QLineEdit>(view, u"baseUrlLineEdit"_s);
    field->setFocus();
    field->end(false);
    QTest::keyClick(field, 'x');
    QTest::keyClick(field, Qt::Key_Backspace);
    QCoreApplication::processEvents();
    KeptSnapshot::pool()->waitForDone();
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), before);
    QCOMPARE(backend.server().requestCount(snapshotPath), 1);
    qunsetenv("XDG_CACHE_HOME");
}

void TestSettingsView::resetShowsDefaultInField()
{
    StateFixture backend(5s, 5s);
    const QString old = backend.server().baseUrl().toString() + u"/old"_s;
    AppSettings::openStore()->setValue(u"erpBaseURL"_s, old);
    backend.server().route("/old/api/v1/snapshot", TestHttpServer::Response::json("{}", 503));
    backend.server().route(appcastPath, TestHttpServer::Response::json({}, 404));
    auto viewModel = std::make_unique<AppViewModel>(backend.services());
    QCoro::waitFor(viewModel->load());
    QVERIFY(viewModel->isOffline());

    SettingsView view(viewModel.get(), {});
    QVERIFY(showScreen(view, screenSize));
    auto *field = child<QLineEdit>(view, u"baseUrlLineEdit"_s);
    auto *resetButton = child<QPushButton>(view, u"resetButton"_s);
    const QString detail = child(view, u"detailValueLabel"_s)->text();
    QCOMPARE(field->text(), old);

    QSignalSpy writes(&viewModel->settings(), &AppSettings::objectWillChange);
    QSignalSpy changed(&viewModel->settings(), &AppSettings::baseURLChanged);
    QTest::mouseClick(resetButton, Qt::LeftButton);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(field->text(), defaultAddress);
    QCOMPARE(storedBaseURL(), defaultAddress);
    // Showing the reset in the field doesn't write again; resetting an equal value does.
    QCOMPARE(writes.size(), qsizetype(1));
    QTest::mouseClick(resetButton, Qt::LeftButton);
    QCOMPARE(writes.size(), qsizetype(2));

    // No reload; the last load's outcome belongs to the old address, which
    // the status names, and the default has not been tried.
    QCoreApplication::processEvents();
    QCOMPARE(child(view, u"connectionValueLabel"_s)->text(), u"Not tried yet"_s);
    QVERIFY(!child(view, u"detailValueLabel"_s)->isVisible());
    QCOMPARE(child(view, u"triedAddressValueLabel"_s)->text(), old);
    QCOMPARE(backend.server().requestCount(snapshotPath), 0);

    // Typing the old address back shows its outcome again.
    field->selectAll();
    QTest::keyClicks(field, old);
    QTRY_COMPARE(child(view, u"connectionValueLabel"_s)->text(), u"Offline (demo)"_s);
    QCOMPARE(child(view, u"detailValueLabel"_s)->text(), detail);
}

void TestSettingsView::passwordMaskedAndKeptPrivate()
{
    StateFixture backend(5s, 5s);
    auto viewModel = std::make_unique<AppViewModel>(backend.services());
    SettingsView view(viewModel.get(), {});
    QVERIFY(showScreen(view, screenSize));
    auto *field = child<QLineEdit>(view, u"baseUrlLineEdit"_s);
    auto *reconnect = child<QPushButton>(view, u"reconnectButton"_s);

    field->setFocus();
    field->selectAll();
    const QString typed = u"https://ann:Tr0ub4dor@erp.example/"_s;
    QTest::keyClicks(field, typed);
    // Being edited, the field shows what is typed.
    QCOMPARE(field->text(), typed);
    QCOMPARE(viewModel->settings().baseURL(), typed);

    reconnect->setFocus();
    const QString masked = u"https://ann:"_s + QString(8, QChar(0x2022)) + u"@erp.example/"_s;
    QCOMPARE(field->text(), masked);
    // What a screen reader reads is the masked text too.
    QCOMPARE(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Value), masked);
    QCOMPARE(viewModel->settings().baseURL(), typed);

    // Neither the settings file nor another user ever sees it.
    QFile file(backend.settings().filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY2(!content.contains("Tr0ub4dor"), content.constData());
    QCOMPARE(storedBaseURL(), u"https://ann@erp.example/"_s);

    // Back in the field, the password can be edited again.
    field->setFocus();
    QCOMPARE(field->text(), typed);
    // The next start reads the whole address back, once the pause after the
    // last keystroke has passed.
    QTRY_VERIFY(viewModel->settings().secrets().isSettled());
    AppSettings next;
    QTRY_VERIFY(!next.isSecretPending());
    QCOMPARE(next.baseURL(), typed);
}

void TestSettingsView::reconnectFromOffline()
{
    StateFixture backend(5s, 5s);
    backend.server().route(appcastPath, TestHttpServer::Response::json(appcastOfThisBuild()));
    backend.server().route(snapshotPath, TestHttpServer::Response::json("{}", 503));
    AppViewModel *viewModel = backend.viewModel();
    QCoro::waitFor(viewModel->load());

    SettingsView view(viewModel, {});
    QVERIFY(showScreen(view, screenSize));
    auto *connectionValue = child(view, u"connectionValueLabel"_s);
    auto *detailValue = child(view, u"detailValueLabel"_s);
    QVERIFY(detailValue->isVisible());

    // The answer comes slowly: the user sees the state of the running load first.
    serveSnapshot(backend, TestHttpServer::Behaviour::drip);
    QSignalSpy received(&backend.server(), &TestHttpServer::requestReceived);
    QTest::mouseClick(child<QPushButton>(view, u"reconnectButton"_s), Qt::LeftButton);
    QVERIFY(received.wait());
    QTRY_VERIFY(!detailValue->isVisible());
    QCOMPARE(connectionValue->text(), u"Connecting…"_s);

    QTRY_COMPARE(connectionValue->text(), u"Connected"_s);
    QVERIFY(!detailValue->isVisible());
    QTRY_VERIFY(!viewModel->isLoading());
}

// A new address in the field has not been tried: Settings says so rather than
// showing the old address's result under it, and Enter tries it.
void TestSettingsView::statusSaysWhichAddressItBelongsTo()
{
    StateFixture backend(5s, 5s);
    backend.server().route(appcastPath, TestHttpServer::Response::json(appcastOfThisBuild()));
    AppViewModel *viewModel = backend.viewModel();
    const QString refused = u"http://127.0.0.1:%1"_s.arg(TestHttpServer::closedPort());
    viewModel->settings().setBaseURL(refused);
    QCoro::waitFor(viewModel->load());
    QVERIFY(viewModel->isOffline());

    SettingsView view(viewModel, {});
    QVERIFY(showScreen(view, screenSize));
    auto *connectionValue = child(view, u"connectionValueLabel"_s);
    auto *detailValue = child(view, u"detailValueLabel"_s);
    auto *addressValue = child(view, u"triedAddressValueLabel"_s);
    QCOMPARE(connectionValue->text(), u"Offline (demo)"_s);
    QCOMPARE(addressValue->text(), refused);

    serveSnapshot(backend);
    auto *field = child<QLineEdit>(view, u"baseUrlLineEdit"_s);
    field->selectAll();
    QTest::keyClicks(field, backend.server().baseUrl().toString());
    QTRY_COMPARE(connectionValue->text(), u"Not tried yet"_s);
    QVERIFY(!detailValue->isVisible());
    QCOMPARE(addressValue->text(), refused);
    QCOMPARE(backend.server().requestCount(snapshotPath), 0);

    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(connectionValue->text(), u"Connected"_s);
    QCOMPARE(addressValue->text(), backend.server().baseUrl().toString());
    QCOMPARE(backend.server().requestCount(snapshotPath), 1);
    QTRY_VERIFY(!viewModel->isLoading());
}

// Leaving the screen cancels neither the update check nor the reconnect.
// An address of 100 KB (as a server answering 414 would have been sent)
// leaves its row's label whole; the value is drawn cut and says all of
// itself in its tooltip and to screen readers.
void TestSettingsView::longAddressIsCutNotItsLabel()
{
    StateFixture backend(5s, 5s);
    AppViewModel *viewModel = backend.viewModel();
    const QString address = u"http://127.0.0.1:%1/"_s.arg(TestHttpServer::closedPort()) + QString(100 * 1024, u'a');
    viewModel->settings().setBaseURL(address);
    QCoro::waitFor(viewModel->load());

    SettingsView view(viewModel, {});
    QVERIFY(showScreen(view, screenSize));
    auto *value = child<ElidedValueLabel>(view, u"triedAddressValueLabel"_s);
    QTRY_VERIFY(value->isVisible());
    auto *form = qobject_cast<QFormLayout *>(child<QGroupBox>(view, u"statusGroup"_s)->layout());
    auto *label = qobject_cast<QLabel *>(form->labelForField(value));
    QVERIFY(label);
    QCOMPARE(label->text(), u"Tried address"_s);
    QVERIFY2(label->width() >= label->sizeHint().width(),
             qPrintable(u"the label is %1 wide of %2"_s.arg(label->width()).arg(label->sizeHint().width())));
    QVERIFY(value->isElided());
    QVERIFY(value->text().startsWith(u"http://127.0.0.1:"_s));
    QCOMPARE(value->toolTip(), value->text());
    QCOMPARE(value->accessibleName(), value->text());
    QVERIFY(value->geometry().right() <= view.width());
}

void TestSettingsView::tasksOutliveTheScreen()
{
    StateFixture backend(5s, 5s);
    serveSnapshot(backend, TestHttpServer::Behaviour::drip);
    backend.server().route(appcastPath, TestHttpServer::Response::json(R"({"version":"999.0.0"})"));
    AppViewModel *viewModel = backend.viewModel();

    auto view = std::make_unique<SettingsView>(viewModel, OpenURL{});
    QVERIFY(showScreen(*view, screenSize));
    QTest::mouseClick(child<QPushButton>(*view, u"checkForUpdatesButton"_s), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(*view, u"reconnectButton"_s), Qt::LeftButton);
    QVERIFY(viewModel->isLoading());
    view.reset();

    QTRY_VERIFY(viewModel->didCheckUpdates());
    QTRY_VERIFY(!viewModel->isLoading());
    QCOMPARE(viewModel->snapshot(), DemoData::snapshot());
    QVERIFY(!viewModel->isOffline());
    QCOMPARE(viewModel->update()->version, u"999.0.0"_s);
}

// The two options are chosen from their lists and kept in the settings file;
// the status names the figures shown offline by their time, and the group
// says whether a network that comes back is noticed.
void TestSettingsView::loadsOfItsOwnAndOfflineFigures()
{
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    StateFixture backend(5s, 5s);
    backend.server().route(snapshotPath, TestHttpServer::Response::json(SnapshotJson::write(DemoData::snapshot())));
    AppViewModel *viewModel = backend.viewModel();
    SettingsView view(viewModel, {});
    QVERIFY(showScreen(view, screenSize));
    auto *refresh = child<QComboBox>(view, u"refreshComboBox"_s);
    auto *offline = child<QComboBox>(view, u"offlineFiguresComboBox"_s);
    auto *reports = child(view, u"networkReportsLabel"_s);
    QCOMPARE(refresh->currentText(), u"Off"_s);
    QCOMPARE(offline->currentText(), u"Sample data"_s);
    QVERIFY(!reports->isVisible());

    refresh->setFocus();
    QTest::keyClick(refresh, Qt::Key_Down);
    QTest::keyClick(refresh, Qt::Key_Down);
    QCOMPARE(refresh->currentText(), u"Every 5 minutes"_s);
    offline->setFocus();
    QTest::keyClick(offline, Qt::Key_Down);
    QCOMPARE(offline->currentText(), u"The last snapshot received"_s);
    const std::unique_ptr<QSettings> file = AppSettings::openStore();
    QCOMPARE(file->value(u"refreshMinutes"_s).toInt(), 5);
    QCOMPARE(file->value(u"offlineShows"_s).toString(), u"lastReceived"_s);

    QCoro::waitFor(viewModel->load());
    backend.failSnapshot();
    QCoro::waitFor(viewModel->load());
    auto *connection = child(view, u"connectionValueLabel"_s);
    QTRY_VERIFY(connection->text().startsWith(u"Offline (figures of "_s));
    QCOMPARE(connection->text(),
             u"Offline (figures of %1)"_s.arg(OfflineBanner::receivedWhen(*viewModel->offlineFiguresReceived())));

    NetworkReachability reachability;
    viewModel->watchNetwork(&reachability);
    QTRY_VERIFY(reports->isVisible());
    QCOMPARE(reports->text().startsWith(u"The system doesn't report"_s), !reachability.isReported());
}

// Checked, the box writes the entry the desktop starts at login; unchecked it
// removes it; a refusal is said under the box, which then shows the file's state.
void TestSettingsView::startAtLoginIsTheAutostartEntry()
{
    QTemporaryDir configHome;
    const QByteArray oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", oldConfigHome); });
    StateFixture backend(5s, 5s);
    SettingsView view(backend.viewModel(), {});
    QVERIFY(showScreen(view, screenSize));
    auto *box = child<QCheckBox>(view, u"startAtLoginCheckBox"_s);
    auto *problem = child(view, u"loginStartProblemLabel"_s);
    QVERIFY(!box->isChecked());

    box->click();
    QVERIFY2(box->isChecked(), qPrintable(problem->text()));
    QVERIFY(QFile(LoginStart::filePath()).open(QIODevice::ReadOnly));
    QVERIFY(LoginStart::isEnabled());
    QVERIFY(!problem->isVisible());
    box->click();
    QVERIFY(!box->isChecked());
    QVERIFY(!QFile::exists(LoginStart::filePath()));

    // A link where the entry goes: refused, and the box stays unchecked.
    QVERIFY(QFile::link(configHome.filePath(u"elsewhere"_s), LoginStart::filePath()));
    box->click();
    QVERIFY(!box->isChecked());
    QTRY_VERIFY(problem->isVisible());
    QVERIFY2(problem->text().startsWith(u"Couldn't set the start at login: "_s), qPrintable(problem->text()));
    QVERIFY(!QFile::exists(configHome.filePath(u"elsewhere"_s)));
}

// The option is offered only where closing the window can leave something
// behind to come back by: without a panel there is no box to check.
void TestSettingsView::keepingInThePanelNeedsAPanel()
{
    StateFixture backend(5s, 5s);
    AppViewModel *viewModel = backend.viewModel();
    viewModel->settings().setKeepInPanel(true);
    SettingsView view(viewModel, {});
    PanelHost noPanel(QDBusConnection(u"no bus"_s), nullptr);
    view.setPanelHost(&noPanel);
    QVERIFY(showScreen(view, screenSize));
    QVERIFY(!child<QCheckBox>(view, u"keepInPanelCheckBox"_s)->isVisible());
    QVERIFY(child<QCheckBox>(view, u"startAtLoginCheckBox"_s)->isVisible());
}

// One check per section, kept as the setting at once and shown as it is; a
// desktop without notifications is said to be one.
void TestSettingsView::notifiedSectionsAreChecked()
{
    StateFixture backend(5s, 5s);
    AppViewModel *viewModel = backend.viewModel();
    viewModel->settings().setNotifyNewEntries({AppSection::finance});
    SettingsView view(viewModel, {});
    QVERIFY(showScreen(view));
    auto *orders = child<QCheckBox>(view, u"notifyOrdersCheckBox"_s);
    auto *finance = child<QCheckBox>(view, u"notifyFinanceCheckBox"_s);
    QVERIFY(!orders->isChecked());
    QVERIFY(finance->isChecked());
    QCOMPARE(orders->text(), u"Orders"_s);

    QTest::mouseClick(orders, Qt::LeftButton, {}, QPoint(8, orders->height() / 2));
    QCOMPARE(viewModel->settings().notifyNewEntries(), (QList<AppSection>{AppSection::orders, AppSection::finance}));
    viewModel->settings().setNotifyNewEntries({});
    QVERIFY(!orders->isChecked() && !finance->isChecked());

    auto *unavailable = child<QLabel>(view, u"notificationsUnavailableLabel"_s);
    QVERIFY(!unavailable->isVisible());
    view.setNotificationsAvailable(false);
    QVERIFY(unavailable->isVisible());
    QCOMPARE(unavailable->text(), u"Notifications can't be shown on this desktop."_s);
}

// From the choice in the form to a timed load, through the refresh's real
// timer: only its clock is the test's, here two minutes ahead of the last load.
void TestSettingsView::refreshChoiceStartsTimedLoads()
{
    StateFixture backend(5s, 5s, StateFixture::UpdateHost::none);
    backend.server().route(snapshotPath, TestHttpServer::Response::json(SnapshotJson::write(DemoData::snapshot())));
    AppViewModel *viewModel = backend.viewModel();
    SettingsView view(viewModel, {});
    QVERIFY(showScreen(view, screenSize));
    QElapsedTimer real;
    real.start();
    std::chrono::milliseconds ahead = 0ms;
    AutoRefresh refresh(
        viewModel, [&] { return 1000s + std::chrono::milliseconds(real.elapsed()) + ahead; }, 11);
    backend.load();
    ahead = 2min;
    QVERIFY(!refresh.dueIn());

    auto *choice = child<QComboBox>(view, u"refreshComboBox"_s);
    choice->setFocus();
    QTest::keyClick(choice, Qt::Key_Down);
    QCOMPARE(choice->currentText(), u"Every minute"_s);
    QTRY_COMPARE(backend.server().requestCount(snapshotPath), 2);
    QTRY_VERIFY(viewModel->lastLoad()->origin == AppViewModel::LoadOrigin::timer);
    // The next one a minute (and this client's offset) after it.
    QVERIFY(refresh.dueIn() > std::optional(50s));
}

QTEST_MAIN(TestSettingsView)
#include "tst_settingsview.moc"
