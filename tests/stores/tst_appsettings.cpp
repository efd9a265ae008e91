#include "stores/AddressSecret.h"
#include "stores/AppSettings.h"

#include "ReadOnlyFolder.h"
#include "TestSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <optional>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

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
    void addressParts_data();
    void addressParts();
    void passwordKeptInOwnerOnlyFile();
    void passwordKeptInSecretService();
    void passwordChangedWhileSecretServiceLate_data();
    void passwordChangedWhileSecretServiceLate();
    void passwordInTheClearMovedOut();
    void secretOfAnotherAddressNotApplied();
    void unkeptWriteIsNamedAndRetried_data();
    void unkeptWriteIsNamedAndRetried();
    void unreadableFileIsNamed_data();
    void unreadableFileIsNamed();
    void optionsPersist_data();
    void optionsPersist();
    void notifiedSectionsPersist_data();
    void notifiedSectionsPersist();
    void earlierFileReadAndKeptAlike();

private:
    // Types an address with a password key by key and restarts: the settings
    // file never holds the password, the address comes back whole.
    void typePasswordAndRestart(SecretStore::Place place, bool expectSecretService);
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
    QCOMPARE(seen, (QStringList{u"http://127.0.0.1:8086"_s, u"http://a"_s}));
}

void TestAppSettings::emptyAddressSurvivesRestart()
{
    TestSettings store;
    AppSettings(nullptr).setBaseURL(QString());
    QCOMPARE(AppSettings().baseURL(), QString());
}

void TestAppSettings::valueThatIsNotTextGivesDefault()
{
    TestSettings store;
    AppSettings::openStore()->setValue(u"erpBaseURL"_s, QStringList{u"a"_s, u"b"_s});
    QCOMPARE(AppSettings().baseURL(), u"http://127.0.0.1:8086"_s);
}

void TestAppSettings::addressParts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("masked");
    QTest::addColumn<bool>("mayBeginPassword"); // what a keystroke leaves may end in a password's start

    const QString mask(8, QChar(0x2022));
    // As a keystroke leaves it, "127.0.0.1:8086" may be a user and a password's start.
    QTest::newRow("no user") << u"http://127.0.0.1:8086"_s << u"http://127.0.0.1:8086"_s << QString()
                             << u"http://127.0.0.1:8086"_s << true;
    QTest::newRow("user only") << u"https://ann@erp.example"_s << u"https://ann@erp.example"_s << QString()
                               << u"https://ann@erp.example"_s << false;
    QTest::newRow("user and password") << u" https://ann:pa:ss@erp.example:8443/erp?x=1 "_s
                                       << u" https://ann@erp.example:8443/erp?x=1 "_s << u"pa:ss"_s
                                       << u" https://ann:"_s + mask + u"@erp.example:8443/erp?x=1 "_s << false;
    QTest::newRow("@ in the password") << u"http://ann:a@b@host/"_s << u"http://ann@host/"_s << u"a@b"_s
                                       << u"http://ann:"_s + mask + u"@host/"_s << false;
    QTest::newRow("@ only after the host")
        << u"http://host:80/a:b@c"_s << u"http://host:80/a:b@c"_s << QString() << u"http://host:80/a:b@c"_s << false;
    QTest::newRow("empty password") << u"http://ann:@host"_s << u"http://ann:@host"_s << QString()
                                    << u"http://ann:@host"_s << false;
    // Typed up to the password, before its '@': not a port, so a password.
    QTest::newRow("password on its way") << u"https://ann:Zq"_s << u"https://ann"_s << u"Zq"_s
                                         << u"https://ann:"_s + mask << false;
    QTest::newRow("port") << u"http://host:8086/erp"_s << u"http://host:8086/erp"_s << QString()
                          << u"http://host:8086/erp"_s << false;
    QTest::newRow("IPv6 host") << u"http://[::1]:8086"_s << u"http://[::1]:8086"_s << QString()
                               << u"http://[::1]:8086"_s << false;
    // Digits after a colon, before any '@': a port, or a password's start.
    QTest::newRow("digits on their way") << u"https://ann:4711"_s << u"https://ann:4711"_s << QString()
                                         << u"https://ann:4711"_s << true;
    QTest::newRow("a colon, nothing after it yet")
        << u"https://ann:"_s << u"https://ann:"_s << QString() << u"https://ann:"_s << false;
    QTest::newRow("digits, then the '@'")
        << u"https://ann:4711@"_s << u"https://ann@"_s << u"4711"_s << u"https://ann:"_s + mask + u"@"_s << false;
    QTest::newRow("no scheme") << u"ann:secret@host"_s << u"ann:secret@host"_s << QString() << u"ann:secret@host"_s
                               << false;
}

void TestAppSettings::addressParts()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    QFETCH(QString, password);
    QFETCH(QString, masked);
    QFETCH(bool, mayBeginPassword);
    const AddressSecret::Parts parts = AddressSecret::split(text);
    QCOMPARE(parts.address, address);
    QCOMPARE(parts.password, password);
    QCOMPARE(AddressSecret::masked(text), masked);
    QCOMPARE(AddressSecret::mayBeginPassword(text), mayBeginPassword);
    // In any bytes (a damaged file's), a password before its '@' is masked the same way.
    if (text.contains(u'@'))
        QCOMPARE(QString::fromUtf8(AddressSecret::maskedIn(u"k="_s.append(text).toUtf8())), u"k="_s + masked);
}

void TestAppSettings::typePasswordAndRestart(SecretStore::Place place, bool expectSecretService)
{
    TestSettings store;
    const QString address = u"https://ann:Zq7%40secret@erp.example:8443/erp"_s;
    QString secretsFile;
    {
        AppSettings settings(place);
        secretsFile = settings.secrets().filePath();
        for (qsizetype i = 1; i <= address.size(); ++i) {
            settings.setBaseURL(address.left(i));
            QCOMPARE(settings.baseURL(), address.left(i));
            QFile file(store.filePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray content = file.readAll();
            // Not even the first letters of the password once it is one.
            QVERIFY2(!content.contains("Zq7"), content.constData());
        }
        QTRY_VERIFY(settings.secrets().isSettled());
        QCOMPARE(settings.secrets().usedSecretService(), expectSecretService);
        QCOMPARE(settings.storeProblems(), QStringList());
        QCOMPARE(QSettings(store.filePath(), QSettings::IniFormat).value(u"erpBaseURL"_s).toString(),
                 u"https://ann@erp.example:8443/erp"_s);
    }
    if (expectSecretService) {
        QVERIFY(!QFile::exists(secretsFile));
    } else {
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(secretsFile).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0600u);
    }

    {
        AppSettings again(place);
        QTRY_VERIFY(!again.isSecretPending());
        QCOMPARE(again.baseURL(), address);
        // An address without a password takes its place: the secret goes.
        again.setBaseURL(u"https://erp.example"_s);
        QTRY_VERIFY(again.secrets().isSettled());
    }
    QFile secrets(secretsFile);
    QVERIFY(!secrets.exists() || (secrets.open(QIODevice::ReadOnly) && !secrets.readAll().contains("Zq7")));
    AppSettings third(place);
    QTRY_VERIFY(!third.isSecretPending());
    QCOMPARE(third.baseURL(), u"https://erp.example"_s);
}

void TestAppSettings::passwordKeptInOwnerOnlyFile()
{
    typePasswordAndRestart(SecretStore::Place::fileOnly, false);
    // With no secret store to answer, the desktop's place falls back to it.
    if (!qEnvironmentVariableIsSet("ORVANE_TEST_SECRET_SERVICE"))
        typePasswordAndRestart(SecretStore::Place::secretService, false);
}

void TestAppSettings::passwordKeptInSecretService()
{
    // Run by the test stores_appsettings_secretservice, inside a D-Bus session
    // of its own with an unlocked keyring.
    if (!qEnvironmentVariableIsSet("ORVANE_TEST_SECRET_SERVICE"))
        QSKIP("needs a Secret Service of its own (the test stores_appsettings_secretservice brings one)");
    typePasswordAndRestart(SecretStore::Place::secretService, true);
}

void TestAppSettings::passwordChangedWhileSecretServiceLate_data()
{
    QTest::addColumn<bool>("answersBeforeQuit");
    QTest::newRow("answers again while the application runs") << true;
    QTest::newRow("answers again only after a restart") << false;
}

void TestAppSettings::passwordChangedWhileSecretServiceLate()
{
    QFETCH(bool, answersBeforeQuit);
    // Run by the test stores_appsettings_secretservice, which names the keyring's process.
    const pid_t keyring = qEnvironmentVariableIntValue("ORVANE_TEST_KEYRING_PID");
    if (keyring <= 0)
        QSKIP("needs a Secret Service of its own that can be stopped (the test stores_appsettings_secretservice "
              "brings one)");
    TestSettings store;
    const QString older = u"https://ann:older@erp.example"_s;
    const QString newer = u"https://ann:newer@erp.example"_s;
    const QString newest = u"https://ann:newest@erp.example"_s;
    const auto resume = qScopeGuard([keyring] { ::kill(keyring, SIGCONT); });
    QString secretsFile;
    {
        AppSettings settings;
        secretsFile = settings.secrets().filePath();
        settings.setBaseURL(older);
        QTRY_VERIFY(settings.secrets().isSettled());
        QVERIFY(settings.secrets().usedSecretService());

        // The keychain stops answering, as a busy or hung one does.
        QCOMPARE(::kill(keyring, SIGSTOP), 0);
        // Typing runs no event loop of its own: nothing queued runs inside it.
        bool ranInside = false;
        QTimer::singleShot(0, this, [&ranInside] { ranInside = true; });
        settings.setBaseURL(newer);
        QVERIFY(!ranInside);
        // Past the keychain's time-out the newer one is in the file, and a
        // change behind the late job goes there too.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(secretsFile), 15'000);
        settings.setBaseURL(newest);
        QTRY_VERIFY_WITH_TIMEOUT(AppSettings(SecretStore::Place::fileOnly).baseURL() == newest, 5'000);
        QCOMPARE(settings.storeProblems(), QStringList());

        if (answersBeforeQuit) {
            ::kill(keyring, SIGCONT);
            // The keychain takes the newest over; the file's copy goes.
            QTRY_VERIFY_WITH_TIMEOUT(settings.secrets().isSettled(), 30'000);
            QVERIFY(settings.secrets().usedSecretService());
            QVERIFY(!QFile::exists(secretsFile));
        }
    }
    ::kill(keyring, SIGCONT);

    // Whichever place answers first, the newest password is the one used.
    for (int start = 0; start < 2; ++start) {
        AppSettings again;
        QTRY_VERIFY_WITH_TIMEOUT(!again.isSecretPending(), 10'000);
        QCOMPARE(again.baseURL(), newest);
        QTRY_VERIFY_WITH_TIMEOUT(again.secrets().isSettled(), 30'000);
        QVERIFY(!QFile::exists(secretsFile));
    }
}

void TestAppSettings::passwordInTheClearMovedOut()
{
    TestSettings store;
    const QString address = u"http://ann:hunter2@erp.example"_s;
    AppSettings::openStore()->setValue(u"erpBaseURL"_s, address);
    QCOMPARE(AppSettings(SecretStore::Place::fileOnly).baseURL(), address);
    QFile file(store.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("hunter2"));
    QCOMPARE(AppSettings(SecretStore::Place::fileOnly).baseURL(), address);
}

void TestAppSettings::secretOfAnotherAddressNotApplied()
{
    TestSettings store;
    AppSettings(SecretStore::Place::fileOnly).setBaseURL(u"http://ann:hunter2@erp.example"_s);
    // The file edited by hand to another host: its password is not sent there.
    AppSettings::openStore()->setValue(u"erpBaseURL"_s, u"http://ann@elsewhere.example"_s);
    QCOMPARE(AppSettings(SecretStore::Place::fileOnly).baseURL(), u"http://ann@elsewhere.example"_s);
}

void TestAppSettings::unkeptWriteIsNamedAndRetried_data()
{
    QTest::addColumn<bool>("readOnlyFolder"); // else a folder where the file goes
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only folder") << true << u"the settings folder is read-only"_s;
    QTest::newRow("a folder in the file's place") << false << u"something else is in the settings file's place"_s;
}

void TestAppSettings::unkeptWriteIsNamedAndRetried()
{
    QFETCH(bool, readOnlyFolder);
    QFETCH(QString, reason);
    TestSettings store;
    AppSettings settings(SecretStore::Place::fileOnly);
    settings.setBaseURL(u"http://first.example"_s);
    QCOMPARE(settings.storeProblems(), QStringList());

    const QString folder = QFileInfo(store.filePath()).path();
    std::optional<ReadOnlyFolder> readOnly;
    if (readOnlyFolder) {
        readOnly.emplace(folder);
        if (!readOnly->isReadOnly())
            QSKIP(qPrintable(u"the folder cannot be made read-only: "_s + readOnly->whyNot()));
    } else {
        QVERIFY(QFile::remove(store.filePath()));
        QVERIFY(QDir().mkpath(store.filePath()));
    }

    QSignalSpy announced(&settings, &AppSettings::objectWillChange);
    settings.setBaseURL(u"http://second.example"_s);
    // Still in use while the application runs, and said not to be kept.
    QCOMPARE(settings.baseURL(), u"http://second.example"_s);
    QCOMPARE(settings.storeProblems(), QStringList{u"Couldn't save the address: "_s + reason});
    QCOMPARE(announced.count(), 2); // the value, then the sentence
    // Every other setting written through the same path says so too.
    QVERIFY(!settings.write(AppSettings::Stored::window,
                            [](QSettings &written) { written.setValue(u"window/maximized"_s, true); }));
    QCOMPARE(settings.storeProblems().size(), 2);
    if (readOnlyFolder) {
        // A password neither place kept is said to be lost, too.
        settings.setBaseURL(u"http://ann:hunter2@second.example"_s);
        QVERIFY(settings.storeProblems().contains(u"Couldn't save the password: "_s + reason));
    }

    // Writable again: the next change is kept, and its sentence goes.
    if (readOnly)
        readOnly->release();
    else
        QVERIFY(QDir().rmdir(store.filePath()));
    settings.setBaseURL(u"http://third.example"_s);
    QCOMPARE(settings.storeProblems(), QStringList{u"Couldn't save the window's size and place: "_s + reason});
    QCOMPARE(AppSettings(SecretStore::Place::fileOnly).baseURL(), u"http://third.example"_s);
}

void TestAppSettings::unreadableFileIsNamed_data()
{
    QTest::addColumn<bool>("folder"); // a folder in the file's place, else a file nobody may read
    QTest::newRow("a folder in the file's place") << true;
    QTest::newRow("a file nobody may read") << false;
}

void TestAppSettings::unreadableFileIsNamed()
{
    QFETCH(bool, folder);
    TestSettings store;
    if (folder) {
        QVERIFY(QDir().mkpath(store.filePath()));
    } else {
        if (::geteuid() == 0)
            QSKIP("root may read any file");
        QVERIFY(QDir().mkpath(QFileInfo(store.filePath()).path()));
        QFile file(store.filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nerpBaseURL=http://kept.example\n");
        file.close();
        QVERIFY(file.setPermissions({}));
    }
    AppSettings settings;
    QCOMPARE(settings.baseURL(), u"http://127.0.0.1:8086"_s);
    QCOMPARE(settings.storeProblems(),
             QStringList{u"Couldn't read the settings file %1; the defaults are used."_s.arg(store.filePath())});
}

void TestAppSettings::optionsPersist_data()
{
    QTest::addColumn<QVariant>("storedMinutes");
    QTest::addColumn<QVariant>("storedFigures");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("lastReceived");

    QTest::newRow("nothing stored: off, sample data") << QVariant() << QVariant() << 0 << false;
    QTest::newRow("every 15 minutes, last snapshot") << QVariant(15) << QVariant(u"lastReceived"_s) << 15 << true;
    QTest::newRow("a number not offered") << QVariant(7) << QVariant(u"sample"_s) << 0 << false;
    QTest::newRow("not a number, an unknown word") << QVariant(u"soon"_s) << QVariant(u"cached"_s) << 0 << false;
}

void TestAppSettings::optionsPersist()
{
    QFETCH(QVariant, storedMinutes);
    QFETCH(QVariant, storedFigures);
    QFETCH(int, minutes);
    QFETCH(bool, lastReceived);
    TestSettings store;
    {
        QSettings file(store.filePath(), QSettings::IniFormat);
        if (storedMinutes.isValid())
            file.setValue(u"refreshMinutes"_s, storedMinutes);
        if (storedFigures.isValid())
            file.setValue(u"offlineShows"_s, storedFigures);
    }
    AppSettings settings;
    QCOMPARE(settings.refreshMinutes(), minutes);
    QCOMPARE(settings.offlineFigures() == AppSettings::OfflineFigures::lastReceived, lastReceived);

    // A choice not offered is refused and leaves the file alone; one offered
    // is kept at once, and wakes only what listens to that setting.
    QSignalSpy announced(&settings, &AppSettings::objectWillChange);
    QSignalSpy refreshChanged(&settings, &AppSettings::refreshMinutesChanged);
    QSignalSpy figuresChanged(&settings, &AppSettings::offlineFiguresChanged);
    QSignalSpy addressChanged(&settings, &AppSettings::baseURLChanged);
    QVERIFY(!settings.setRefreshMinutes(2));
    QVERIFY(!settings.setOfflineFigures(AppSettings::OfflineFigures(7)));
    QCOMPARE(announced.size(), 0);
    QVERIFY(settings.setRefreshMinutes(60));
    QCOMPARE(refreshChanged.size(), 1);
    QCOMPARE(refreshChanged.first().first().toInt(), 60);
    QCOMPARE(figuresChanged.size(), 0);
    QVERIFY(settings.setOfflineFigures(AppSettings::OfflineFigures::lastReceived));
    QCOMPARE(figuresChanged.size(), lastReceived ? 0 : 1);
    QCOMPARE(refreshChanged.size(), 1);
    QCOMPARE(addressChanged.size(), 0);
    // The same value again is announced and written, but changes nothing.
    QVERIFY(settings.setRefreshMinutes(60));
    QCOMPARE(refreshChanged.size(), 1);
    QCOMPARE(announced.size(), 3);
    const AppSettings again;
    QCOMPARE(again.refreshMinutes(), 60);
    QCOMPARE(again.offlineFigures(), AppSettings::OfflineFigures::lastReceived);
    QCOMPARE(QSettings(store.filePath(), QSettings::IniFormat).value(u"refreshMinutes"_s).toString(), u"60"_s);
}

// The sections to notify of, as the file holds them (by hand too): only
// names of sections count, once each, in section order.
void TestAppSettings::notifiedSectionsPersist_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("read");

    QTest::newRow("nothing stored: none") << QString() << QStringList();
    QTest::newRow("one name, kept as text") << u"notifyNewEntries=Finance"_s << QStringList{u"Finance"_s};
    QTest::newRow("a list, in another order, twice over")
        << u"notifyNewEntries=Vendors, Orders, Vendors"_s << QStringList{u"Orders"_s, u"Vendors"_s};
    QTest::newRow("names of no section, and a wrong case")
        << u"notifyNewEntries=Orders, Payroll, finance"_s << QStringList{u"Orders"_s};
    QTest::newRow("an empty list") << u"notifyNewEntries=@Invalid()"_s << QStringList();
}

void TestAppSettings::notifiedSectionsPersist()
{
    QFETCH(QString, line);
    QFETCH(QStringList, read);
    TestSettings store;
    QVERIFY(QDir().mkpath(QFileInfo(store.filePath()).path()));
    {
        QFile file(store.filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(u"[General]\n%1\n"_s.arg(line).toUtf8());
    }
    const auto names = [](const QList<AppSection> &sections) {
        QStringList list;
        for (AppSection section : sections)
            list << section.rawValue();
        return list;
    };
    AppSettings settings(SecretStore::Place::fileOnly);
    QCOMPARE(names(settings.notifyNewEntries()), read);

    QSignalSpy changed(&settings, &AppSettings::notifyNewEntriesChanged);
    QSignalSpy refreshChanged(&settings, &AppSettings::refreshMinutesChanged);
    settings.setNotifyNewEntries({AppSection::finance, AppSection::orders, AppSection::finance});
    QCOMPARE(names(settings.notifyNewEntries()), (QStringList{u"Orders"_s, u"Finance"_s}));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(refreshChanged.size(), 0);
    QCOMPARE(names(AppSettings(SecretStore::Place::fileOnly).notifyNewEntries()),
             (QStringList{u"Orders"_s, u"Finance"_s}));
    settings.setNotifyNewEntries({});
    QCOMPARE(changed.size(), 2);
    QCOMPARE(AppSettings(SecretStore::Place::fileOnly).notifyNewEntries(), QList<AppSection>());
    QVERIFY(settings.storeProblems().isEmpty());
}

// A settings file as earlier versions write it is read with every value it
// holds, and writing the same values again leaves it byte for byte as it was.
void TestAppSettings::earlierFileReadAndKeptAlike()
{
    TestSettings store;
    const QByteArray earlier = "[General]\n"
                               "erpBaseURL=http://erp.example:8086/erp\n"
                               "offlineShows=lastReceived\n"
                               "refreshMinutes=15\n"
                               "\n"
                               "[window]\n"
                               "geometry=@Rect(60 70 900 600)\n"
                               "maximized=true\n";
    QVERIFY(QDir().mkpath(QFileInfo(store.filePath()).path()));
    {
        QFile file(store.filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(earlier), earlier.size());
    }

    AppSettings settings(SecretStore::Place::fileOnly);
    QCOMPARE(settings.baseURL(), u"http://erp.example:8086/erp"_s);
    QCOMPARE(settings.refreshMinutes(), 15);
    QCOMPARE(settings.offlineFigures(), AppSettings::OfflineFigures::lastReceived);
    QCOMPARE(settings.storeProblems(), QStringList());

    settings.setBaseURL(settings.baseURL());
    QVERIFY(settings.setRefreshMinutes(settings.refreshMinutes()));
    settings.setOfflineFigures(settings.offlineFigures());
    QFile file(store.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), earlier);
}

QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
