/*
 * Checks that the address held by AppSettings reaches the settings file on assignment, is read
 * back unchanged by a new object, and gives way to the default when nothing usable is stored. Each
 * case makes its TestSettings first; a second AppSettings plays the part of a restart.
 */
#include "identity/AppIdentity.h"
#include "net/AppSettings.h"

#include "TestSettings.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestAppSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstLaunchUsesDefaultAndWritesNothing();
    void everyAssignmentPersists();
    void announcesBeforeStoring();
    void emptyAddressSurvivesRestart();
    void valueThatIsNotTextGivesDefault();
};

void TestAppSettings::firstLaunchUsesDefaultAndWritesNothing()
{
    TestSettings store;
    AppSettings settings;
    QCOMPARE(settings.baseURL(), u"http://127.0.0.1:8086"_s);
    QVERIFY(!QFile::exists(store.filePath()));
}

void TestAppSettings::everyAssignmentPersists()
{
    TestSettings store;
    {
        AppSettings settings;
        // Typing one character at a time writes at every keystroke.
        const QString address = u" http://erp.local:9000\n"_s;
        // The bound is inclusive: 23 passes, from a lone space to the whole address with its
        // newline.
        for (qsizetype i = 1; i <= address.size(); ++i) {
            settings.setBaseURL(address.left(i));
            QCOMPARE(QSettings(store.filePath(), QSettings::IniFormat).value(u"erpBaseURL"_s).toString(),
                     address.left(i));
        }
    }
    AppSettings again;
    QCOMPARE(again.baseURL(), u" http://erp.local:9000\n"_s); // stored exactly as typed
}

void TestAppSettings::announcesBeforeStoring()
{
    TestSettings store;
    AppSettings settings;
    QStringList seen;
    connect(&settings, &AppSettings::objectWillChange, this, [&] { seen.append(settings.baseURL()); });

    settings.setBaseURL(u"http://a"_s);
    settings.setBaseURL(u"http://a"_s); // unchanged values are announced too
    // The getter is read during the signal, so each entry is the value before its assignment.
    // Announcing after storing would list the new address twice.
    QCOMPARE(seen, (QStringList{u"http://127.0.0.1:8086"_s, u"http://a"_s}));
}

void TestAppSettings::emptyAddressSurvivesRestart()
{
    TestSettings store;
    // The temporary is gone before the next line reads the store afresh.
    AppSettings(nullptr).setBaseURL(QString());
    QCOMPARE(AppSettings().baseURL(), QString());
}

void TestAppSettings::valueThatIsNotTextGivesDefault()
{
    TestSettings store;
    // Two entries matter: QVariant turns a string list of one into text, but not a longer one.
    QSettings(AppIdentity::settingsOrganization, AppIdentity::settingsApplication)
        .setValue(u"erpBaseURL"_s, QStringList{u"a"_s, u"b"_s});
    QCOMPARE(AppSettings().baseURL(), u"http://127.0.0.1:8086"_s);
}

QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
