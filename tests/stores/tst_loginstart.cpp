// The start at login as the file the desktop reads: written from the packaged
// entry into the autostart folder of a configuration folder of the test's own.

#include "stores/LoginStart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

class TestLoginStart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void checkedWritesTheEntryUncheckedRemovesIt();
    void entryIsThePackagedOneInTheBackground();
    void switchedOffByTheDesktopIsOff_data();
    void switchedOffByTheDesktopIsOff();
    void linkInItsPlaceIsRefusedAndLeftAlone();

private:
    std::unique_ptr<QTemporaryDir> m_configHome;
    QByteArray m_oldConfigHome;
};

void TestLoginStart::init()
{
    m_configHome = std::make_unique<QTemporaryDir>();
    QVERIFY(m_configHome->isValid());
    m_oldConfigHome = qgetenv("XDG_CONFIG_HOME");
    // A configuration folder with no autostart folder in it yet.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configHome->filePath(u"config"_s)));
}

void TestLoginStart::cleanup()
{
    qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
    m_configHome.reset();
}

void TestLoginStart::checkedWritesTheEntryUncheckedRemovesIt()
{
    const QString path = m_configHome->filePath(u"config/autostart/com.orvane.ERP.desktop"_s);
    QCOMPARE(LoginStart::filePath(), path);
    QVERIFY(!LoginStart::isEnabled());

    QCOMPARE(LoginStart::enable(), std::nullopt);
    QVERIFY(LoginStart::isEnabled());
    QCOMPARE(contentOf(path), LoginStart::entry());
    QCOMPARE(modeOf(path), mode_t(0600));
    // Written again over itself: still one whole entry, nothing left beside it.
    QCOMPARE(LoginStart::enable(), std::nullopt);
    QCOMPARE(QDir(m_configHome->filePath(u"config/autostart"_s)).entryList(QDir::Files | QDir::Hidden),
             QStringList{u"com.orvane.ERP.desktop"_s});

    QCOMPARE(LoginStart::disable(), std::nullopt);
    QVERIFY(!QFile::exists(path));
    QVERIFY(!LoginStart::isEnabled());
    // Nothing to remove is no failure.
    QCOMPARE(LoginStart::disable(), std::nullopt);
}

void TestLoginStart::entryIsThePackagedOneInTheBackground()
{
    const QList<QByteArray> lines = LoginStart::entry().split('\n');
    QCOMPARE(lines.first(), "[Desktop Entry]");
    QVERIFY(lines.contains("Type=Application"));
    QVERIFY(lines.contains("Name=Orvane ERP"));
    QVERIFY(lines.contains("Icon=com.orvane.ERP"));
    QVERIFY(lines.contains("Exec=orvane-erp --background"));
    // No window opens, so no startup notice waits for one.
    QVERIFY(lines.contains("StartupNotify=false"));
    QCOMPARE(std::count_if(lines.begin(), lines.end(), [](const QByteArray &line) { return line.startsWith("Exec="); }),
             1);
}

void TestLoginStart::switchedOffByTheDesktopIsOff_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("Hidden") << QByteArray("Hidden=true\n");
    QTest::newRow("GNOME's own key") << QByteArray("X-GNOME-Autostart-enabled=false\n");
}

void TestLoginStart::switchedOffByTheDesktopIsOff()
{
    QFETCH(QByteArray, line);
    QCOMPARE(LoginStart::enable(), std::nullopt);
    QFile file(LoginStart::filePath());
    QVERIFY(file.open(QIODevice::Append));
    file.write(line);
    file.close();
    QVERIFY(!LoginStart::isEnabled());
    // Checking the box again writes an entry that is on.
    QCOMPARE(LoginStart::enable(), std::nullopt);
    QVERIFY(LoginStart::isEnabled());
}

// A link planted where the entry goes is neither followed nor replaced: what
// it points at keeps its content, and the refusal says why.
void TestLoginStart::linkInItsPlaceIsRefusedAndLeftAlone()
{
    QVERIFY(QDir().mkpath(m_configHome->filePath(u"config/autostart"_s)));
    const QString target = m_configHome->filePath(u"elsewhere"_s);
    QFile other(target);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("someone else's\n");
    other.close();
    QVERIFY(QFile::link(target, LoginStart::filePath()));

    const std::optional<QString> problem = LoginStart::enable();
    QVERIFY(problem);
    QVERIFY2(problem->startsWith(u"Couldn't set the start at login: "_s), qPrintable(*problem));
    QVERIFY2(problem->contains(u"link"_s), qPrintable(*problem));
    QCOMPARE(contentOf(target), "someone else's\n");
    QVERIFY(!LoginStart::isEnabled());
}

QTEST_GUILESS_MAIN(TestLoginStart)
#include "tst_loginstart.moc"
