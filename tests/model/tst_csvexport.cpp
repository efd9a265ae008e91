/*
 * Tests how feed entries become CSV rows, clipboard lines and saved files. Row and line formats
 * are checked against literal text first; the tests of whole exports then build their expected
 * bytes from CsvExport::row and headerRow, so they depend on those. Saving returns no value on
 * success and a message on failure, and the failure tests provoke errors through permissions,
 * paths, a file size limit and prepared mounts, checking in several of them that the old file
 * survives. A last test lets Python's csv module read the result back. Tests that need something
 * the machine lacks are skipped.
 */
#include "model/CsvExport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <numeric>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The section is fixed because neither the CSV columns nor the clipboard line contain it. Fields
// left at their defaults are absent, not empty.
FeedItem item(const QString &id, const QString &title, const QString &subtitle = u"Sub"_s,
              std::optional<QString> meta = {}, std::optional<QString> badge = {}, std::optional<bool> unread = {})
{
    return FeedItem{id, u"Orders"_s, title, subtitle, std::move(meta), std::move(badge), unread};
}

// Title and subtitle contain commas, so each row needs quoting and takes at least 48 bytes with
// its line end. The tests that must outgrow a limit rely on that size.
QList<FeedItem> manyEntries(int count)
{
    QList<FeedItem> feed;
    feed.reserve(count);
    for (int i = 0; i < count; ++i)
        feed << item(u"SO-%1"_s.arg(i), u"Acme Corp, order %1"_s.arg(i), u"Rs 84,000"_s, u"Jun 28"_s);
    return feed;
}

// Gives 0, 1, 2 and so on up to the last index, which selects the whole feed in its own order.
QList<qsizetype> allPositions(const QList<FeedItem> &feed)
{
    QList<qsizetype> positions(feed.size());
    std::iota(positions.begin(), positions.end(), 0);
    return positions;
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    // The placeholder keeps a missing or unreadable file from passing for an empty one in a
    // comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Limits the size of any file this process writes, as a full disk would:
// writes beyond it fail with EFBIG rather than killing the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Ignored before the limit is lowered, because the signal's default action ends the
        // process.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        // Only the soft limit goes down. The hard limit stays, so an unprivileged process can
        // raise the soft one again in the destructor.
        limit.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        // Undone in reverse order: the old limit is back before the signal can end the process
        // again.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // Must be checked before relying on the limit; if it could not be set, a save would simply
    // have room to succeed.
    bool isActive() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

} // namespace

// Lets the encoding be stored in a test table column and fetched again. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(CsvExport::Encoding)

class TestCsvExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rows_data();
    void rows();
    void writesHeaderAndEntriesAtPositions();
    void clipboardLine_data();
    void clipboardLine();
    void saveReplacesOldFile();
    void failedSaveInAnUnwritableFolderKeepsOldFile();
    void failedSaveUnderAFileKeepsOldFile();
    void failedSaveOnAFullDiskKeepsOldFile();
    void failureIsNamed_data();
    void failureIsNamed();
    void bothEncodingsRoundTripThroughPython_data();
    void bothEncodingsRoundTripThroughPython();
};

void TestCsvExport::rows_data()
{
    QTest::addColumn<FeedItem>("entry");
    QTest::addColumn<QByteArray>("expected");

    // A row always has six cells and thus five separators; absent meta, badge and unread leave
    // their cells empty.
    QTest::newRow("plain, optional fields absent") << item(u"1"_s, u"SO-1188"_s) << "1,SO-1188,Sub,,,\r\n"_ba;
    QTest::newRow("all fields, read") << item(u"2"_s, u"SO-1"_s, u"Acme"_s, u"Jun 28"_s, u"Paid"_s, false)
                                      << "2,SO-1,Acme,Jun 28,Paid,false\r\n"_ba;
    // An empty meta and an absent badge look the same in CSV, unlike unread, where false is
    // written out and only absence leaves the cell empty.
    QTest::newRow("unread, empty meta present")
        << item(u"3"_s, u"T"_s, u"S"_s, u""_s, {}, true) << "3,T,S,,,true\r\n"_ba;
    QTest::newRow("comma is quoted") << item(u"4"_s, u"Acme Corp, Pune"_s) << "4,\"Acme Corp, Pune\",Sub,,,\r\n"_ba;
    QTest::newRow("quotes are doubled") << item(u"5"_s, u"The \"big\" one"_s)
                                        << "5,\"The \"\"big\"\" one\",Sub,,,\r\n"_ba;
    QTest::newRow("line breaks stay inside the field")
        << item(u"6"_s, u"two\nlines"_s, u"crlf\r\nhere"_s) << "6,\"two\nlines\",\"crlf\r\nhere\",,,\r\n"_ba;
    // The apostrophe goes in first and quoting follows: =HYPERLINK("x") becomes '=HYPERLINK("x"),
    // then its inner quotes are doubled and the whole is enclosed.
    QTest::newRow("formula with =") << item(u"7"_s, u"=HYPERLINK(\"x\")"_s)
                                    << "7,\"'=HYPERLINK(\"\"x\"\")\",Sub,,,\r\n"_ba;
    // Nothing in +1 would need quotes by itself; a guarded cell is quoted all the same.
    QTest::newRow("formula with + in meta") << item(u"8"_s, u"T"_s, u"S"_s, u"+1"_s) << "8,T,S,\"'+1\",,\r\n"_ba;
    QTest::newRow("formula with - in badge") << item(u"9"_s, u"T"_s, u"S"_s, {}, u"-2"_s) << "9,T,S,,\"'-2\",\r\n"_ba;
    QTest::newRow("formula with @ in id") << item(u"@x"_s, u"T"_s) << "\"'@x\",T,Sub,,,\r\n"_ba;
    // Only the first character decides about the guard, so = and - further on change nothing.
    QTest::newRow("sign later in the text is left alone") << item(u"10"_s, u"a=b-c"_s) << "10,a=b-c,Sub,,,\r\n"_ba;
    QTest::newRow("non-ASCII as UTF-8") << item(u"11"_s, u"Zürich · ₹ 🚚"_s)
                                        << "11,Z\xc3\xbcrich \xc2\xb7 \xe2\x82\xb9 \xf0\x9f\x9a\x9a,Sub,,,\r\n"_ba;
    QTest::newRow("empty texts") << item(u""_s, u""_s, u""_s) << ",,,,,\r\n"_ba;
}

void TestCsvExport::rows()
{
    QFETCH(FeedItem, entry);
    QFETCH(QByteArray, expected);
    QCOMPARE(CsvExport::row(entry), expected);
}

void TestCsvExport::writesHeaderAndEntriesAtPositions()
{
    // Enough entries to cross the writer's internal blocks.
    const QList<FeedItem> feed = manyEntries(5000);
    // Neither sorted nor complete, to show that the output follows the order of the positions and
    // not that of the feed.
    const QList<qsizetype> positions{4999, 0, 2500};
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(CsvExport::write(buffer, feed, positions));
    QCOMPARE(buffer.data(),
             CsvExport::headerRow() + CsvExport::row(feed[4999]) + CsvExport::row(feed[0])
                 + CsvExport::row(feed[2500]));
    QCOMPARE(CsvExport::headerRow(), "id,title,subtitle,meta,badge,unread\r\n"_ba);

    QBuffer whole;
    QVERIFY(whole.open(QIODevice::WriteOnly));
    QVERIFY(CsvExport::write(whole, feed, allPositions(feed)));
    // One line end for the header and 5000 for the entries; the count works because none of these
    // texts contains a line break.
    QCOMPARE(whole.data().count("\r\n"), 5001);
    QVERIFY(whole.data().endsWith(CsvExport::row(feed.last())));
}

void TestCsvExport::clipboardLine_data()
{
    QTest::addColumn<FeedItem>("entry");
    QTest::addColumn<QString>("expected");

    QTest::newRow("all fields") << item(u"1"_s, u"SO-1188"_s, u"Acme Corp · Rs 84,000"_s, u"Jun 28"_s, u"Paid"_s, true)
                                << u"SO-1188\tAcme Corp · Rs 84,000\tJun 28\tPaid"_s;
    // The line holds title, subtitle, meta and badge, without id or unread. Three tabs are always
    // there, so pasted cells keep their columns.
    QTest::newRow("absent fields stay as empty cells") << item(u"2"_s, u"T"_s, u"S"_s) << u"T\tS\t\t"_s;
    // There is no quoting here, so a tab or break inside a text would start a new cell or row.
    // Each character is replaced by one space, which is why the pair \r\n leaves two.
    QTest::newRow("tabs and line breaks become spaces")
        << item(u"3"_s, u"a\tb"_s, u"c\r\nd"_s, u"e\nf"_s) << u"a b\tc  d\te f\t"_s;
}

void TestCsvExport::clipboardLine()
{
    QFETCH(FeedItem, entry);
    QFETCH(QString, expected);
    QCOMPARE(CsvExport::tabSeparatedLine(entry), expected);
}

void TestCsvExport::saveReplacesOldFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"orvane-orders.csv"_s);
    QVERIFY(writeFile(path, "old contents"_ba));
    const QList<FeedItem> feed = manyEntries(3);
    // The positions also leave entry 0 out, so the new file must hold exactly entries 2 and 1 in
    // that order.
    QCOMPARE(CsvExport::save(path, feed, {2, 1}), std::nullopt);
    QCOMPARE(contentsOf(path), CsvExport::headerRow() + CsvExport::row(feed[2]) + CsvExport::row(feed[1]));
    // Nothing is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"orvane-orders.csv"_s});
}

namespace {

// A file an export is about to replace, in a folder of its own.
struct ExportedBefore
{
    // Has to be declared before path, whose initialiser calls it: members are initialised in order
    // of declaration.
    QTemporaryDir dir;
    const QByteArray old = "id,title\r\nold,entry\r\n"_ba;
    const QString path = dir.filePath(u"export.csv"_s);

    ExportedBefore() { QVERIFY(dir.isValid() && writeFile(path, old)); }

    // A failed save says why, leaves the old file as it was and no
    // half-written temporary file beside it.
    void verifyKept(const std::optional<QString> &error) const
    {
        // Comes first because the next check dereferences the error.
        QVERIFY(error.has_value());
        QVERIFY2(!error->trimmed().isEmpty(), "a failure says why");
        QCOMPARE(contentsOf(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"export.csv"_s});
    }
};

} // namespace

void TestCsvExport::failedSaveInAnUnwritableFolderKeepsOldFile()
{
    if (geteuid() == 0)
        QSKIP("Permissions are not enforced for root");
    const ExportedBefore before;
    const QList<FeedItem> feed = manyEntries(10);
    // Without write permission no file can be created or renamed in the folder, but it can still
    // be listed and the old file read.
    QVERIFY(QFile::setPermissions(before.dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    // The error is only stored here. Permissions are given back before it is checked, so that the
    // temporary folder can be emptied and removed at the end.
    const std::optional<QString> error = CsvExport::save(before.path, feed, allPositions(feed));
    QFile::setPermissions(before.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    before.verifyKept(error);
}

void TestCsvExport::failedSaveUnderAFileKeepsOldFile()
{
    const ExportedBefore before;
    const QList<FeedItem> feed = manyEntries(10);
    // Uses the old file as if it were a folder. This fails for root as well, so no skip is needed.
    before.verifyKept(CsvExport::save(before.path + u"/inside.csv"_s, feed, allPositions(feed)));
}

void TestCsvExport::failedSaveOnAFullDiskKeepsOldFile()
{
    const ExportedBefore before;
    const QList<FeedItem> feed = manyEntries(100000);
    // Set up after the old file is written. The export needs at least 4.8 million bytes against
    // 65,536 allowed, so it is cut off partway.
    FileSizeLimit limit(64 * 1024);
    QVERIFY(limit.isActive());
    before.verifyKept(CsvExport::save(before.path, feed, allPositions(feed)));
}

// The reason a user can act on, in words, where the system's own text for
// a write cut short by a full disk was "Unknown error". The mounts come from
// with-test-mounts.sh.
void TestCsvExport::failureIsNamed_data()
{
    // Holds the name of an environment variable that gives the folder, or the word missing, or
    // nothing for the row with the overlong name.
    QTest::addColumn<QByteArray>("place");
    QTest::addColumn<QString>("expected");
    QTest::newRow("full disk") << "ORVANE_TEST_FULL_DIR"_ba << u"No space left on the device."_s;
    QTest::newRow("read-only file system") << "ORVANE_TEST_READONLY_DIR"_ba << u"The device is read-only."_s;
    QTest::newRow("name too long") << QByteArray() << u"The file name is too long."_s;
    QTest::newRow("no such folder") << "missing"_ba << u"The folder does not exist."_s;
}

void TestCsvExport::failureIsNamed()
{
    QFETCH(QByteArray, place);
    QFETCH(QString, expected);
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    QString path;
    if (place.isEmpty()) {
        // Makes a name of 304 characters, where common Linux file systems allow 255 bytes.
        path = temporary.filePath(QString(300, u'x') + u".csv"_s);
    } else if (place == "missing") {
        // The folder gone is never created, and saving must report that rather than create it.
        path = temporary.filePath(u"gone/export.csv"_s);
    } else {
        const QString mounted = qEnvironmentVariable(place.constData());
        if (mounted.isEmpty())
            QSKIP("No mount namespace could be made here for a full or read-only file system");
        path = QDir(mounted).filePath(u"export.csv"_s);
    }
    // Larger than the full disk, with a file of the same name there before.
    const bool full = place == "ORVANE_TEST_FULL_DIR";
    const QByteArray old = "id,title\r\nold,entry\r\n"_ba;
    if (full)
        QVERIFY(writeFile(path, old));
    const QList<FeedItem> feed = manyEntries(full ? 20000 : 10);
    QCOMPARE(CsvExport::save(path, feed, allPositions(feed)), std::optional(expected));
    if (full) {
        QCOMPARE(contentsOf(path), old);
        // Expects a mount that holds no other files, so anything left over from the failed save
        // would show.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{u"export.csv"_s});
        // The mount is not a temporary folder of this test, so the file would otherwise stay
        // behind for a later run.
        QVERIFY(QFile::remove(path));
    }
}

void TestCsvExport::bothEncodingsRoundTripThroughPython_data()
{
    QTest::addColumn<CsvExport::Encoding>("encoding");
    QTest::addColumn<QString>("pythonEncoding");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("UTF-8") << CsvExport::Encoding::utf8 << u"utf-8"_s << "id,title"_ba;
    // Python's utf-8-sig drops a leading mark while decoding; with plain utf-8 it would end up in
    // the first header cell, which must read id.
    QTest::newRow("for Excel") << CsvExport::Encoding::utf8WithByteOrderMark << u"utf-8-sig"_s
                               << "\xef\xbb\xbfid,title"_ba;
}

// What Python's csv module reads back is what was written, every text whole;
// the formula guard is the same in both.
void TestCsvExport::bothEncodingsRoundTripThroughPython()
{
    QFETCH(CsvExport::Encoding, encoding);
    QFETCH(QString, pythonEncoding);
    QFETCH(QByteArray, start);
    const QString python = u"/usr/bin/python3"_s;
    if (!QFileInfo::exists(python))
        QSKIP("Debian's python3 is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"export.csv"_s);
    // Covers quotes, a comma, a line break inside a cell, letters beyond ASCII and a formula in
    // one entry.
    const QList<FeedItem> feed{
        item(u"o1"_s, u"Bjørn Hansen, \"Ørsted\""_s, u"Stanisław\nWójcik"_s, u"İSTANBUL"_s, u"=SUM(A1)"_s, true)};
    QCOMPARE(CsvExport::save(path, feed, {0}, encoding), std::nullopt);
    QVERIFY(contentsOf(path).startsWith(start));

    QProcess reader;
    // With newline='' Python leaves line ends to the csv module, so the break inside a cell comes
    // back unchanged. The JSON it prints is plain ASCII by default and does not depend on the
    // locale.
    reader.start(python,
                 {u"-c"_s,
                  u"import csv, json, sys\n"
                  "with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:\n"
                  "    print(json.dumps(list(csv.reader(f))))\n"_s,
                  path, pythonEncoding});
    QVERIFY(reader.waitForFinished(30000));
    QCOMPARE(reader.exitCode(), 0);
    const QJsonArray rows = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
    // Header and entry make two rows, although the entry spans two lines of the file.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).toArray().at(0).toString(), u"id"_s);
    // The apostrophe of the guard is part of the data and is read back with it, and unread returns
    // as the text true.
    QCOMPARE(rows.at(1).toArray().toVariantList(),
             (QVariantList{u"o1"_s, u"Bjørn Hansen, \"Ørsted\""_s, u"Stanisław\nWójcik"_s, u"İSTANBUL"_s,
                           u"'=SUM(A1)"_s, u"true"_s}));
}

QTEST_GUILESS_MAIN(TestCsvExport)
#include "tst_csvexport.moc"
