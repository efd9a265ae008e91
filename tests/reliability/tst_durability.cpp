// Nothing the user typed is lost, and no state of the settings file stops the
// application: the address survives the process being killed right after an
// assignment, and a damaged or unwritable store falls back to the default
// without a crash.

#include "TestSettings.h"

#include "stores/AddressSecret.h"
#include "stores/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

const QString address = u"https://erp.example.com:8443/tenants/acme"_s;

QProcessEnvironment childEnvironment(const QString &configHome, const QString &cacheHome = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_CONFIG_HOME"_s, configHome);
    if (!cacheHome.isEmpty())
        environment.insert(u"XDG_CACHE_HOME"_s, cacheHome);
    return environment;
}

QString inFreshProcess(const QString &configHome, const QString &command, const QString &cacheHome = QString())
{
    QProcess reader;
    reader.setProcessEnvironment(childEnvironment(configHome, cacheHome));
    reader.start(QStringLiteral(SETTINGS_CHILD), {command});
    if (!reader.waitForFinished(30'000) || reader.exitCode() != 0)
        return u"(the reading process failed)"_s;
    return QString::fromUtf8(reader.readAllStandardOutput());
}

QString readInFreshProcess(const QString &configHome)
{
    return inFreshProcess(configHome, u"read"_s);
}

bool writeFile(const QString &path, const QByteArray &content, QFileDevice::Permissions permissions)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) && file.setPermissions(permissions)
        && file.write(content) == content.size();
}

} // namespace

class TestDurability : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filesStayWhereEarlierVersionsKeptThem();
    void addressSurvivesKill_data();
    void addressSurvivesKill();
    void damagedFileStartsWithDefault_data();
    void damagedFileStartsWithDefault();
    void unwritableStoreKeepsWorkingInMemory();
    void damagedFileWithPasswordLeavesPrivateCopy();
};

// The places are spelt out here as earlier versions used them: a user's
// settings, password and kept figures are found after an update.
void TestDurability::filesStayWhereEarlierVersionsKeptThem()
{
    QTemporaryDir configHome;
    QTemporaryDir cacheHome;
    QVERIFY(configHome.isValid() && cacheHome.isValid());
    const QString folder = configHome.path() + u"/Orvane/"_s;
    QCOMPARE(inFreshProcess(configHome.path(), u"places"_s, cacheHome.path()),
             folder + u"Orvane ERP.conf\n"_s + cacheHome.path() + u"/Orvane/Orvane ERP/last-snapshot\n"_s);

    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QVERIFY(writeFile(folder + u"Orvane ERP.conf"_s, "[General]\nerpBaseURL=https://ann@erp.example/\n",
                      ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QVERIFY(writeFile(folder + u"Orvane ERP secrets.conf"_s,
                      "[General]\nerpBaseURL=https://ann:S3cretPW@erp.example/\n", ownerOnly));
    QCOMPARE(readInFreshProcess(configHome.path()), u"https://ann:S3cretPW@erp.example/"_s);
}

void TestDurability::addressSurvivesKill_data()
{
    QTest::addColumn<int>("killAfter"); // assignments reported before the kill
    QTest::newRow("first keystroke") << 1;
    QTest::newRow("midway") << int(address.size() / 2);
    QTest::newRow("inside the port") << int(address.indexOf(u":8443") + 3);
    QTest::newRow("whole address") << int(address.size());
    // Somewhere random, a different place on every run.
    QTest::newRow("random") << int(QRandomGenerator::global()->bounded(1, int(address.size()) + 1));
}

void TestDurability::addressSurvivesKill()
{
    QFETCH(int, killAfter);
    QTemporaryDir configHome;
    QVERIFY(configHome.isValid());

    QProcess child;
    child.setProcessEnvironment(childEnvironment(configHome.path()));
    child.start(QStringLiteral(SETTINGS_CHILD), {u"type"_s, address});
    QVERIFY2(child.waitForStarted(30'000), qPrintable(child.errorString()));

    // Wait until the child reports that the assignment of `killAfter` characters returned.
    int reported = 0;
    while (reported < killAfter) {
        if (!child.canReadLine())
            QVERIFY2(child.waitForReadyRead(30'000), "the child stopped reporting");
        while (child.canReadLine())
            reported = child.readLine().trimmed().toInt();
    }
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(30'000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    // The store holds at least what was reported, and nothing but a prefix of
    // what was typed: never a torn or empty value. Digits after the port's
    // colon wait for what settles them (they might begin a password).
    const QString stored = readInFreshProcess(configHome.path());
    const QString typed = address.left(reported);
    const qsizetype atLeast = AddressSecret::mayBeginPassword(typed) ? typed.lastIndexOf(u':') + 1 : typed.size();
    QVERIFY2(address.startsWith(stored) && stored.size() >= atLeast,
             qPrintable(u"stored \"%1\" after %2 reported"_s.arg(stored).arg(reported)));
}

void TestDurability::damagedFileStartsWithDefault_data()
{
    QTest::addColumn<QByteArray>("content");
    QByteArray random(4096, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    QTest::newRow("random bytes") << random;
    QTest::newRow("zeros") << QByteArray(4096, '\0');
    QTest::newRow("a value that is a list") << QByteArray("[General]\nerpBaseURL=a, b, c\n");
}

void TestDurability::damagedFileStartsWithDefault()
{
    QFETCH(QByteArray, content);
    TestSettings settings;
    QVERIFY(QDir().mkpath(QFileInfo(settings.filePath()).path()));
    QFile file(settings.filePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    AppSettings store;
    QCOMPARE(store.baseURL(), u"http://127.0.0.1:8086"_s);

    // The next assignment is kept, and a fresh start reads it back.
    store.setBaseURL(address);
    QCOMPARE(store.baseURL(), address);
    QCOMPARE(AppSettings().baseURL(), address);
}

void TestDurability::unwritableStoreKeepsWorkingInMemory()
{
    // A directory where the file should be: no write can succeed, whoever runs the test.
    TestSettings settings;
    QVERIFY(QDir().mkpath(settings.filePath()));

    AppSettings store;
    QCOMPARE(store.baseURL(), u"http://127.0.0.1:8086"_s);
    QSignalSpy announced(&store, &AppSettings::objectWillChange);
    for (qsizetype length = 1; length <= address.size(); ++length)
        store.setBaseURL(address.left(length));
    // Every keystroke, and once the sentence that says it was not kept.
    QCOMPARE(announced.count(), address.size() + 1);
    QCOMPARE(store.baseURL(), address);
    QVERIFY(store.storeProblems().last().startsWith(u"Couldn't save the address: "_s));
    QVERIFY(QFileInfo(settings.filePath()).isDir());
}

// An older version's file with the password in the clear and a damaged tail:
// the address is read and its password moved to the owner-only file, and the
// copy kept of what could not be read is the owner's alone, holds no
// password, and goes once the file reads again.
void TestDurability::damagedFileWithPasswordLeavesPrivateCopy()
{
    TestSettings settings;
    const QByteArray password = "S3cretPW";
    QVERIFY(writeFile(settings.filePath(),
                      "[General]\nerpBaseURL=https://user:" + password
                          + "@erp.example/\n[window\nx=\"https://ann:Hidd3nPW@other.example\"\n",
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    const QString copyPath = settings.filePath() + u".unreadable"_s;
    {
        AppSettings store(SecretStore::Place::fileOnly);
        QCOMPARE(store.baseURL(), u"https://user:"_s + QString::fromLatin1(password) + u"@erp.example/"_s);
    }
    QFile copy(copyPath);
    QVERIFY2(copy.open(QIODevice::ReadOnly), "a copy of the damaged file is kept");
    QCOMPARE(copy.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray kept = copy.readAll();
    QVERIFY2(!kept.contains(password) && !kept.contains("Hidd3nPW"), kept.constData());
    const QByteArray mask = QString(8, QChar(0x2022)).toUtf8();
    QVERIFY2(kept.contains(QByteArray("erpBaseURL=https://user:" + mask + "@erp.example/")), kept.constData());
    QVERIFY2(kept.contains(QByteArray("https://ann:" + mask + "@other.example")), kept.constData());
    QFile file(settings.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains(password));

    // The next start reads the file again: the copy goes, the address stays.
    AppSettings again(SecretStore::Place::fileOnly);
    QCOMPARE(again.baseURL(), u"https://user:"_s + QString::fromLatin1(password) + u"@erp.example/"_s);
    QVERIFY(!QFile::exists(copyPath));
}

QTEST_GUILESS_MAIN(TestDurability)
#include "tst_durability.moc"
