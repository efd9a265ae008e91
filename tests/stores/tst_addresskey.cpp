#include "stores/AddressKey.h"

#include "TestSettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QString address = u"https://user:S3cretPW@erp.example"_s;

mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString &path, const QByteArray &content, mode_t mode)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size()
        && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

QByteArray nameUnder(const QByteArray &hexKey)
{
    return QMessageAuthenticationCode::hash(address.toUtf8(), QByteArray::fromHex(hexKey), QCryptographicHash::Sha256)
        .toHex();
}

// A key someone else knows, planted for the application to take.
const QByteArray plantedKey = QByteArray(64, 'a');

enum class Planted { linkToAKnownKey, keyOthersCanWrite, folderOthersCanWrite, damagedKey };

} // namespace

Q_DECLARE_METATYPE(Planted)

class TestAddressKey : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesByAKeyOfTheUsersOwn();
    void takesNoKeyOthersCouldKnow_data();
    void takesNoKeyOthersCouldKnow();
};

void TestAddressKey::namesByAKeyOfTheUsersOwn()
{
    auto settings = std::make_unique<TestSettings>();
    const QByteArray name = AddressKey::of(address);
    QCOMPARE(name.size(), 64);
    // Kept beside the settings, the user's alone, made once.
    const QString keyFile = AddressKey::filePath();
    QCOMPARE(QFileInfo(keyFile).absolutePath(), QFileInfo(settings->filePath()).absolutePath());
    QCOMPARE(modeOf(keyFile), mode_t(0600));
    const QByteArray kept = contentOf(keyFile);
    QCOMPARE(kept.size(), 65);
    QCOMPARE(nameUnder(kept.trimmed()), name);
    QCOMPARE(AddressKey::of(address), name);
    QCOMPARE(contentOf(keyFile), kept);

    // Not the address's plain hash, which anyone who knows the address can make.
    QVERIFY(name != QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex());
    QVERIFY(AddressKey::of(u"https://user:Guess@erp.example"_s) != name);
    // Other settings (another user's, here another folder) have a key of their own.
    settings = std::make_unique<TestSettings>();
    QVERIFY(AddressKey::of(address) != name);
}

void TestAddressKey::takesNoKeyOthersCouldKnow_data()
{
    QTest::addColumn<Planted>("planted");
    QTest::newRow("the key file a link to a known key") << Planted::linkToAKnownKey;
    QTest::newRow("a key file others can write") << Planted::keyOthersCanWrite;
    QTest::newRow("a settings folder others can write") << Planted::folderOthersCanWrite;
    QTest::newRow("a damaged key file") << Planted::damagedKey;
}

void TestAddressKey::takesNoKeyOthersCouldKnow()
{
    QFETCH(Planted, planted);
    TestSettings settings;
    const QString folder = QFileInfo(settings.filePath()).absolutePath();
    QVERIFY(QDir().mkpath(folder));
    const QString keyFile = AddressKey::filePath();
    const QString known = settings.directory() + u"/known-key"_s;
    QVERIFY(write(known, plantedKey + '\n', 0644));
    switch (planted) {
    case Planted::linkToAKnownKey:
        QVERIFY(QFile::link(known, keyFile));
        break;
    case Planted::keyOthersCanWrite:
        QVERIFY(write(keyFile, plantedKey + '\n', 0666));
        break;
    case Planted::folderOthersCanWrite:
        QVERIFY(write(keyFile, plantedKey + '\n', 0600));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        break;
    case Planted::damagedKey:
        QVERIFY(write(keyFile, "not a key\n", 0600));
        break;
    }

    if (planted != Planted::damagedKey)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"key for naming addresses"_s));
    const QByteArray name = AddressKey::of(address);
    QCOMPARE(name.size(), 64);
    QVERIFY(name != nameUnder(plantedKey));
    // What a link points at stays as it was.
    QCOMPARE(contentOf(known), plantedKey + '\n');
    QCOMPARE(modeOf(known), mode_t(0644));
    // A damaged key of the user's own is replaced by one that is kept.
    if (planted == Planted::damagedKey)
        QCOMPARE(nameUnder(contentOf(keyFile).trimmed()), name);
}

QTEST_GUILESS_MAIN(TestAddressKey)
#include "tst_addresskey.moc"
