#include "stores/KeptSnapshot.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString address = u"http://127.0.0.1:8086"_s;

KeptSnapshot::Record record(QByteArray body = "{\"figures\":1}")
{
    return {address, QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC), {"\"v1\"", {}}, std::move(body)};
}

qint64 residentBytes()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

// The kept file's header as written, with its length changed to `length`.
QByteArray headerClaiming(qint64 length)
{
    QFile file(KeptSnapshot::filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray head = file.readAll();
    head.truncate(head.indexOf("\n\n") + 2);
    const qsizetype at = head.indexOf("\nlength ") + 1;
    return head.left(at) + "length " + QByteArray::number(length) + "\n\n";
}

bool rewrite(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

enum class Planted { sparseWithValidHeader, fifo, lengthDisagrees, lengthOverTheCeiling, namedByPlainHash };

} // namespace

Q_DECLARE_METATYPE(Planted)

class TestKeptSnapshot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void readsBackWhatItKept();
    void refusedPlacesAreSaid_data();
    void refusedPlacesAreSaid();
    void ignoresWhatItShouldNotRead_data();
    void ignoresWhatItShouldNotRead();

private:
    std::optional<QTemporaryDir> m_cache;
    QString folder() const { return QFileInfo(KeptSnapshot::filePath()).absolutePath(); }
};

void TestKeptSnapshot::init()
{
    m_cache.emplace();
    qputenv("XDG_CACHE_HOME", m_cache->path().toUtf8());
}

void TestKeptSnapshot::readsBackWhatItKept()
{
    QString problem;
    QVERIFY2(KeptSnapshot::write(record(), &problem), qPrintable(problem));
    const KeptSnapshot::ReadOutcome read = KeptSnapshot::read(address);
    QVERIFY2(read.record, qPrintable(read.problem));
    QCOMPARE(read.record->body, record().body);
    QCOMPARE(read.record->validators, record().validators);
    QCOMPARE(read.record->receivedAt, record().receivedAt);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(folder()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0700));
    QVERIFY(!KeptSnapshot::read(u"http://elsewhere"_s).record);
    QVERIFY(KeptSnapshot::remove());
    const KeptSnapshot::ReadOutcome gone = KeptSnapshot::read(address);
    QVERIFY(!gone.record && gone.problem.isEmpty() && gone.refusal.isEmpty());
}

void TestKeptSnapshot::refusedPlacesAreSaid_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<QString>("words");
    const QString shared = u"The folder for offline figures can be changed by other users; nothing is kept there."_s;
    QTest::newRow("a folder others can write") << QString() << 0777 << shared;
    QTest::newRow("a link at the folder")
        << u"folder"_s << 0700
        << u"The folder for offline figures is a link to another place; nothing is kept there."_s;
    QTest::newRow("a link at the file")
        << u"file"_s << 0700
        << u"The file of the offline figures is a link to another place; it is neither read nor replaced."_s;
}

void TestKeptSnapshot::refusedPlacesAreSaid()
{
    QFETCH(QString, link);
    QFETCH(int, folderMode);
    QFETCH(QString, words);
    QVERIFY(KeptSnapshot::write(record()));
    // What a link points at: the user's own file, which must stay as it is.
    const QString precious = m_cache->filePath(u"precious.txt"_s);
    QVERIFY(rewrite(precious, "the user's own words"));
    const QString elsewhere = m_cache->filePath(u"elsewhere"_s);
    QVERIFY(QDir().mkdir(elsewhere));
    if (link == "folder"_L1) {
        QVERIFY(QFile::rename(folder(), elsewhere + u"/kept"_s));
        QVERIFY(QFile::link(elsewhere + u"/kept"_s, folder()));
    } else if (link == "file"_L1) {
        QVERIFY(QFile::remove(KeptSnapshot::filePath()));
        QVERIFY(QFile::link(precious, KeptSnapshot::filePath()));
    }
    if (link.isEmpty())
        QCOMPARE(::chmod(QFile::encodeName(folder()).constData(), mode_t(folderMode)), 0);
    const QFileInfo before(precious);
    const QStringList keptElsewhere = QDir(elsewhere + u"/kept"_s).entryList(QDir::AllEntries | QDir::Hidden);
    const QFile::Permissions keptElsewhereMode = QFileInfo(elsewhere + u"/kept"_s).permissions();

    QString problem;
    QVERIFY(!KeptSnapshot::write(record("{\"planted\":1}"), &problem));
    QCOMPARE(problem, words);
    const KeptSnapshot::ReadOutcome read = KeptSnapshot::read(address);
    QVERIFY(!read.record);
    QCOMPARE(read.refusal, words);
    // Forgetting removes a link, never what it points at; a refused folder is left alone.
    if (link == "file"_L1) {
        QVERIFY(KeptSnapshot::remove());
        QVERIFY(!QFileInfo(KeptSnapshot::filePath()).isSymLink());
    } else {
        QVERIFY(!KeptSnapshot::remove(&problem));
        QCOMPARE(problem, words);
    }

    // The target of a link is neither read, nor written, nor given other permissions.
    QFile target(precious);
    QVERIFY(target.open(QIODevice::ReadOnly));
    QCOMPARE(target.readAll(), "the user's own words");
    QCOMPARE(QFileInfo(precious).permissions(), before.permissions());
    QCOMPARE(QDir(elsewhere + u"/kept"_s).entryList(QDir::AllEntries | QDir::Hidden), keptElsewhere);
    QCOMPARE(QFileInfo(elsewhere + u"/kept"_s).permissions(), keptElsewhereMode);
}

void TestKeptSnapshot::ignoresWhatItShouldNotRead_data()
{
    QTest::addColumn<Planted>("planted");
    QTest::newRow("2 GiB, sparse, with a valid header") << Planted::sparseWithValidHeader;
    QTest::newRow("a FIFO") << Planted::fifo;
    QTest::newRow("a length the size disagrees with") << Planted::lengthDisagrees;
    QTest::newRow("a length over the ceiling") << Planted::lengthOverTheCeiling;
    // As anyone who knows the address can name it, and as earlier versions did.
    QTest::newRow("named by the address's plain hash") << Planted::namedByPlainHash;
}

void TestKeptSnapshot::ignoresWhatItShouldNotRead()
{
    QFETCH(Planted, planted);
    QVERIFY(KeptSnapshot::write(record()));
    const QString path = KeptSnapshot::filePath();
    const QByteArray native = QFile::encodeName(path);
    constexpr qint64 twoGiB = qint64(2) << 30;
    switch (planted) {
    case Planted::sparseWithValidHeader: {
        const QByteArray header = headerClaiming(0);
        const QByteArray valid = headerClaiming(twoGiB - header.size());
        QVERIFY(rewrite(path, valid));
        QCOMPARE(::truncate(native.constData(), twoGiB), 0);
        break;
    }
    case Planted::fifo:
        QVERIFY(QFile::remove(path));
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        break;
    case Planted::lengthDisagrees:
        QVERIFY(rewrite(path, headerClaiming(100) + "{}"));
        break;
    case Planted::lengthOverTheCeiling:
        QVERIFY(rewrite(path, headerClaiming(qint64(600) << 20) + "{}"));
        break;
    case Planted::namedByPlainHash: {
        QByteArray plain = headerClaiming(2) + "{}";
        const qsizetype at = plain.indexOf("\naddress ") + 9;
        plain.replace(at, 64, QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex());
        QVERIFY(rewrite(path, plain));
        break;
    }
    }

    const qint64 residentBefore = residentBytes();
    QElapsedTimer clock;
    clock.start();
    const KeptSnapshot::ReadOutcome read = KeptSnapshot::read(address);
    QVERIFY(!read.record);
    // Said in the log, and at once: nothing waits for a writer or reads gigabytes.
    QVERIFY(!read.problem.isEmpty());
    QCOMPARE_LT(clock.elapsed(), 1000);
    QCOMPARE_LT(residentBytes() - residentBefore, qint64(16) << 20);
}

QTEST_GUILESS_MAIN(TestKeptSnapshot)
#include "tst_keptsnapshot.moc"
