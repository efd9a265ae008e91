// The window follows the desktop's light or dark preference as the settings
// portal publishes it: a stand-in portal (settings-portal.py) on a session
// bus of the test's own (dbus-run-session) answers and changes it.

#include "BusStandIn.h"
#include "StateFixture.h"

#include "app/ColorSchemePortal.h"
#include "app/OrvaneERPApp.h"
#include "ui/style/Accent.h"
#include "ui/style/Style.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFileInfo>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 100 && palette.color(QPalette::WindowText).lightness() > 150;
}

// The stand-in portal, running until the end of the test function.
class StandInPortal : public BusStandIn
{
public:
    explicit StandInPortal(const QStringList &arguments)
        : BusStandIn(QStringLiteral(SETTINGS_PORTAL_SCRIPT), arguments)
    {
    }

    // What a user does in the desktop's settings.
    static bool setColorScheme(uint value)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.portal.Desktop"_s,
                                                           u"/org/freedesktop/portal/desktop"_s,
                                                           u"com.orvane.test.PortalControl"_s, u"SetColorScheme"_s);
        call << value;
        return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
    }
};

} // namespace

Q_DECLARE_METATYPE(std::optional<ColorSchemePortal::Scheme>)

class TestColorScheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // First: as at the application's start, nothing in the process has used
    // a D-Bus value type yet.
    void windowFollowsThePortal_data();
    void windowFollowsThePortal();
    void valuesAsThePortalSendsThem_data();
    void valuesAsThePortalSendsThem();
};

void TestColorScheme::valuesAsThePortalSendsThem_data()
{
    using Scheme = ColorSchemePortal::Scheme;
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<std::optional<Scheme>>("expected");
    const auto wrapped = [](const QVariant &value) { return QVariant::fromValue(QDBusVariant(value)); };
    QTest::newRow("dark") << QVariant(1u) << std::optional(Scheme::dark);
    QTest::newRow("light") << QVariant(2u) << std::optional(Scheme::light);
    QTest::newRow("no preference") << QVariant(0u) << std::optional(Scheme::noPreference);
    QTest::newRow("as ReadOne sends it") << wrapped(1u) << std::optional(Scheme::dark);
    QTest::newRow("as Read sends it") << wrapped(wrapped(1u)) << std::optional(Scheme::dark);
    QTest::newRow("wrapped three times") << wrapped(wrapped(wrapped(1u))) << std::optional<Scheme>();
    QTest::newRow("a number not known") << QVariant(7u) << std::optional<Scheme>();
    QTest::newRow("a signed number") << QVariant(1) << std::optional<Scheme>();
    QTest::newRow("a text") << QVariant(u"dark"_s) << std::optional<Scheme>();
}

void TestColorScheme::valuesAsThePortalSendsThem()
{
    QFETCH(QVariant, value);
    QFETCH(std::optional<ColorSchemePortal::Scheme>, expected);
    QCOMPARE(ColorSchemePortal::schemeFrom(value), expected);
}

void TestColorScheme::windowFollowsThePortal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("ReadOne") << QStringList{u"1"_s};
    QTest::newRow("an older portal, Read only") << QStringList{u"1"_s, u"--old"_s};
}

// Dark at start, light when the desktop turns light, dark again, without a
// restart; the application's palette (menus, dialogs) with it, the accent kept.
void TestColorScheme::windowFollowsThePortal()
{
    QFETCH(QStringList, arguments);
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("No session bus: the test runs under dbus-run-session");
    if (!QFileInfo::exists(u"/usr/bin/python3"_s))
        QSKIP("Debian's python3 (with python3-gi) runs the stand-in portal");
    StandInPortal portal(arguments);
    QVERIFY2(portal.waitUntilReady(), "the stand-in portal did not start");

    StateFixture state;
    state.failSnapshot();
    auto app = std::make_unique<OrvaneERPApp>(state.services(), [](const QUrl &) {});
    app->show();
    RootView *window = app->window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(isDark(window->palette()));
    QVERIFY(isDark(QApplication::palette()));
    QCOMPARE(window->palette().color(QPalette::Highlight), Theme::accent());

    QVERIFY(StandInPortal::setColorScheme(2));
    QTRY_VERIFY(!isDark(window->palette()));
    QVERIFY(!isDark(QApplication::palette()));
    QCOMPARE(window->palette().color(QPalette::Highlight), Theme::accent());

    QVERIFY(StandInPortal::setColorScheme(1));
    QTRY_VERIFY(isDark(window->palette()));
    // What is drawn follows: the content's background is the dark one.
    const QImage shot = window->grab().toImage();
    QVERIFY(QColor(shot.pixel(shot.width() - 10, shot.height() - 10)).lightness() < 100);

    QVERIFY(StandInPortal::setColorScheme(0));
    QTRY_VERIFY(!isDark(window->palette()));
}

QTEST_MAIN(TestColorScheme)
#include "tst_colorscheme.moc"
