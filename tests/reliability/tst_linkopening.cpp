// The Download buttons hand the browser nothing but a web address. Runs under
// a real X server with the system's link opener and a recording xdg-open
// (see linkopen-check.sh): each appcast offers a download and a store link, and
// the test presses the dashboard banner's and the settings screen's button
// and reads what xdg-open was given.

#include "StateFixture.h"

#include "model/DemoData.h"
#include "state/AppViewModel.h"
#include "stores/AppSettings.h"
#include "ui/screens/SettingsView.h"
#include "ui/views/UpdateBanner.h"
#include "ui/wiring/LinkOpener.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Gives an empty string when the variable is unset, which initTestCase() takes as the sign to skip
// the whole run.
QString recordPath()
{
    return qEnvironmentVariable("ORVANE_OPEN_RECORD");
}

// Reads the file afresh on each call, so a retrying macro sees lines as they arrive. A missing
// file and an empty one both give an empty list, and the newline that ends the last line adds no
// entry.
QStringList recorded()
{
    QFile file(recordPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Both screens share one record, so it is emptied before each: two lines left from the banner
// would satisfy the wait for the settings screen at once. A failed QVERIFY here marks the test as
// failed but returns only from this helper.
void clearRecord()
{
    QFile file(recordPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
}

// A widget counts as visible only once its window and all its parents are shown, so call this
// after show(). Null means that no such button is on offer.
QPushButton *downloadButton(QWidget *screen)
{
    for (QPushButton *button : screen->findChildren<QPushButton *>()) {
        if (button->isVisible() && button->text().startsWith(u"Download"_s))
            return button;
    }
    return nullptr;
}

} // namespace

class TestLinkOpening : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void downloadOpensOnlyWebAddresses_data();
    void downloadOpensOnlyWebAddresses();
};

void TestLinkOpening::initTestCase()
{
    // A skip or a failure in initTestCase() keeps every data row from running.
    if (recordPath().isEmpty())
        QSKIP("runs under linkopen-check.sh, which records what xdg-open is given");
    QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
}

void TestLinkOpening::downloadOpensOnlyWebAddresses_data()
{
    QTest::addColumn<QString>("downloadUrl");
    QTest::addColumn<QString>("appStoreUrl"); // empty: the appcast names none
    QTest::addColumn<QString>("opened");      // the one argument xdg-open gets; empty: no button

    const QString store = u"https://store.example.com/orvane"_s;
    const QString bad = u"javascript:alert(1)"_s;
    QTest::newRow("https download") << u"https://downloads.example.com/orvane-2.0.tar.gz"_s << store
                                    << u"https://downloads.example.com/orvane-2.0.tar.gz"_s;
    QTest::newRow("http download") << u"http://downloads.example.com/orvane.deb"_s << bad
                                   << u"http://downloads.example.com/orvane.deb"_s;
    QTest::newRow("blanks and quotes fall back to the store")
        << u"https://downloads.example.com/a b/\"x\";$(id)"_s << store << store;
    QTest::newRow("file: falls back to the store") << u"file:///etc/passwd"_s << store << store;
    QTest::newRow("smb: falls back to the store") << u"smb://fileserver/share/orvane.exe"_s << store << store;
    QTest::newRow("javascript:") << bad << bad << QString();
    QTest::newRow("data:") << u"data:text/html,<script>alert(1)</script>"_s << u"data:,x"_s << QString();
    QTest::newRow("custom scheme") << u"orvane-erp://install?from=feed"_s << u"ms-settings:update"_s << QString();
    QTest::newRow("starts with a dash") << u"--help"_s << u"-oProxyCommand=touch /tmp/x"_s << QString();
    QTest::newRow("no host") << u"https:///orvane.tar.gz"_s << u"http:/relative"_s << QString();
}

void TestLinkOpening::downloadOpensOnlyWebAddresses()
{
    QFETCH(QString, downloadUrl);
    QFETCH(QString, appStoreUrl);
    QFETCH(QString, opened);

    StateFixture state(5s, 5s);
    state.serveSnapshot(DemoData::snapshot());
    QJsonObject appcast{{u"version"_s, u"999.0"_s}, {u"download_url"_s, downloadUrl}};
    if (!appStoreUrl.isEmpty())
        appcast.insert(u"app_store_url"_s, appStoreUrl);
    state.serveAppcast(QJsonDocument(appcast).toJson(QJsonDocument::Compact));
    state.load();
    AppViewModel &viewModel = *state.viewModel();
    QVERIFY(viewModel.update().has_value());

    UpdateBanner banner(*viewModel.update(), systemLinkOpener());
    SettingsView settingsScreen(&viewModel, systemLinkOpener());
    banner.show();
    settingsScreen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&banner));
    QVERIFY(QTest::qWaitForWindowExposed(&settingsScreen));

    for (QWidget *screen : {static_cast<QWidget *>(&banner), static_cast<QWidget *>(&settingsScreen)}) {
        clearRecord();
        if (opened.isEmpty()) {
            QVERIFY2(!downloadButton(screen), screen->metaObject()->className());
            continue;
        }
        QPushButton *button = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((button = downloadButton(screen)) != nullptr, 5000);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(recorded().size(), 2, 10'000);
        QCOMPARE(recorded(), QStringList({u"argc=1"_s, u"arg="_s + opened}));
    }
}

// Widgets need the QApplication this macro creates; the guiless variant offers only a
// QCoreApplication.
QTEST_MAIN(TestLinkOpening)
#include "tst_linkopening.moc"
