// Whether the desktop has a panel, followed as a stand-in panel
// (panel-standin.py) on a session bus of the test's own (dbus-run-session)
// comes, registers its host, loses it and goes; and Settings offering to keep
// the application in the panel only while there is one.

#include "BusStandIn.h"
#include "StateFixture.h"

#include "state/AppViewModel.h"
#include "stores/AppSettings.h"
#include "ui/screens/SettingsView.h"
#include "ui/wiring/PanelHost.h"

#include "ShowWindow.h"

#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The stand-in panel, running until it is destroyed.
class StandInPanel : public BusStandIn
{
public:
    explicit StandInPanel(const QStringList &arguments)
        : BusStandIn(QStringLiteral(PANEL_STANDIN_SCRIPT), arguments)
    {
    }

    // The panel's host starts or ends.
    static bool setHost(bool registered)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(PanelHost::watcherService, PanelHost::watcherPath,
                                                           u"com.orvane.test.PanelControl"_s, u"SetHost"_s);
        call << registered;
        return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
    }
};

} // namespace

class TestPanelHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void noBusIsNoPanel();
    void followsThePanel();
};

void TestPanelHost::init()
{
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("No session bus: the test runs under dbus-run-session");
    if (!QFileInfo::exists(u"/usr/bin/python3"_s))
        QSKIP("Debian's python3 (with python3-gi) runs the stand-in panel");
}

void TestPanelHost::noBusIsNoPanel()
{
    PanelHost host(QDBusConnection(u"no bus"_s), nullptr);
    QSignalSpy settled(&host, &PanelHost::settled);
    QVERIFY(settled.wait(5000));
    QVERIFY(host.isSettled());
    QVERIFY(!host.isPresent());
}

// Absent while no watcher answers, present once it has a host, absent again
// when the host goes and when the whole panel goes; Settings follows.
void TestPanelHost::followsThePanel()
{
    PanelHost host;
    QSignalSpy settled(&host, &PanelHost::settled);
    QVERIFY(settled.wait(5000));
    QVERIFY(!host.isPresent());

    StateFixture state;
    state.viewModel()->settings().setKeepInPanel(true);
    SettingsView view(state.viewModel(), {});
    view.setPanelHost(&host);
    QVERIFY(showScreen(view, QSize(800, 900)));
    auto *box = view.findChild<QCheckBox *>(u"keepInPanelCheckBox"_s);
    QVERIFY(box);
    QVERIFY(!box->isVisible());

    {
        StandInPanel panel({});
        QVERIFY2(panel.waitUntilReady(), "the stand-in panel did not start");
        // A watcher without a host shows no item: no panel until its host comes.
        QVERIFY(StandInPanel::setHost(true));
        QTRY_VERIFY(host.isPresent());
        QTRY_VERIFY(box->isVisible());
        QVERIFY(box->isChecked());
        // Unchecked by the user, the setting follows.
        box->click();
        QVERIFY(!state.viewModel()->settings().keepInPanel());

        QVERIFY(StandInPanel::setHost(false));
        QTRY_VERIFY(!host.isPresent());
        QTRY_VERIFY(!box->isVisible());
        QVERIFY(StandInPanel::setHost(true));
        QTRY_VERIFY(host.isPresent());
    }
    // The panel's process ended: its watcher went with it.
    QTRY_VERIFY(!host.isPresent());

    // A panel that starts with its host is seen at once.
    StandInPanel panel({u"--host"_s});
    QVERIFY2(panel.waitUntilReady(), "the stand-in panel did not start");
    QTRY_VERIFY(host.isPresent());
}

QTEST_MAIN(TestPanelHost)
#include "tst_panelhost.moc"
