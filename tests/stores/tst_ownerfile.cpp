/*
 * Runs OwnerFile against real folders, files, links and FIFOs in a temporary tree, and checks both
 * the answer it gives and what is left on disk. A test builds a Place, plants one odd thing on the
 * way to Org/App or at the name "kept" in it, and then goes through Folder::open to read, replace
 * or remove. The two table-driven tests pair what is planted with the Refusal expected, and look
 * afterwards for changes to a folder outside the base. Rows that need another user's file are
 * skipped where OtherUser can't provide one.
 */
#include "stores/OwnerFile.h"

#include "OtherUser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using OwnerFile::Folder;
using OwnerFile::Refusal;

// Outermost first, as Folder::open goes down from the base. Place::app() spells out the same two
// names, so change both together.
const QStringList below = {u"Org"_s, u"App"_s};

mode_t modeOf(const QString &path)
{
    // lstat, not stat: a link reports its own mode, not its target's. A path that can't be looked
    // up gives 0.
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // Drops the file type and keeps the setuid, setgid and sticky bits: 0100600 becomes 0600, and
    // a sticky folder stays 01777.
    return st.st_mode & 07777;
}

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

bool makeFile(const QString &path, const QByteArray &content, mode_t mode = 0600)
{
    QFile file(path);
    // The mode is set after creation because the umask trims what open() asks for; chmod gives
    // exactly the bits named, so 0666 stays 0666 under a umask of 022.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && setMode(path, mode);
}

QByteArray contentOf(const QString &path)
{
    // A file that can't be opened reads as empty, so comparing with expected text fails instead of
    // passing unnoticed.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The names in a folder, the temporary files of a replacement included.
QStringList entriesOf(const QString &path)
{
    // System is needed for FIFOs and dangling links, Hidden for names with a leading dot. The list
    // comes sorted by name, which the comparisons rely on.
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A base folder for the tests, with a folder elsewhere that links may point
// at: what is there must never be read, written or changed.
struct Place
{
    // Modes are set outright so that the umask has no say. Those elsewhere, 0755 and 0644, differ
    // from the 0700 and 0600 OwnerFile gives, so a mode changed through a link would show.
    Place()
    {
        base = root.filePath(u"base"_s);
        elsewhere = root.filePath(u"elsewhere"_s);
        QDir().mkpath(base);
        QDir().mkpath(elsewhere);
        setMode(base, 0700);
        setMode(elsewhere, 0755);
        makeFile(elsewhere + u"/precious.txt"_s, "the user's own words", 0644);
    }
    QString app() const { return base + u"/Org/App"_s; }
    QString file() const { return app() + u"/kept"_s; }
    QString precious() const { return elsewhere + u"/precious.txt"_s; }
    // Nothing elsewhere was touched: the same entries, content and modes.
    bool elsewhereUntouched() const
    {
        return entriesOf(elsewhere) == QStringList{u"precious.txt"_s} && modeOf(elsewhere) == 0755
            && contentOf(precious()) == "the user's own words" && modeOf(precious()) == 0644;
    }

    // Deletes the whole tree when the Place goes out of scope.
    QTemporaryDir root;
    QString base;
    QString elsewhere;
};

enum class Setting {
    linkAtApp,
    linkAtOrganisation,
    appOthersCanWrite,
    appGroupCanWrite,
    appOfAnotherUser,
    baseOthersCanWrite,
    fileAtApp,
};

} // namespace

// Lets the test tables carry the enums. The macro specialises a Qt template, so it has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Setting)
Q_DECLARE_METATYPE(Refusal)

class TestOwnerFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusesAFolderOthersCanChange_data();
    void refusesAFolderOthersCanChange();
    void usesAStickyBaseAsTmpIs();
    void refusesAFileThatIsNotTheUsers_data();
    void refusesAFileThatIsNotTheUsers();
    void replacesWholeAndOwnerOnly();
    void makesFoldersOwnerOnlyAndLeavesOthersAsTheyAre();
    void reasonsAreWords();
};

void TestOwnerFile::refusesAFolderOthersCanChange_data()
{
    QTest::addColumn<Setting>("setting");
    QTest::addColumn<Refusal>("refusal");
    QTest::newRow("a link at the folder") << Setting::linkAtApp << Refusal::link;
    QTest::newRow("a link at the folder above it") << Setting::linkAtOrganisation << Refusal::link;
    QTest::newRow("0777") << Setting::appOthersCanWrite << Refusal::notOwnersOnly;
    QTest::newRow("0770") << Setting::appGroupCanWrite << Refusal::notOwnersOnly;
    QTest::newRow("another user's") << Setting::appOfAnotherUser << Refusal::notOwnersOnly;
    // Differs from usesAStickyBaseAsTmpIs() by the sticky bit alone: 0777 is refused there, 01777
    // accepted.
    QTest::newRow("a base others can write, not sticky") << Setting::baseOthersCanWrite << Refusal::notOwnersOnly;
    QTest::newRow("a file where the folder belongs") << Setting::fileAtApp << Refusal::wrongKind;
}

void TestOwnerFile::refusesAFolderOthersCanChange()
{
    QFETCH(Setting, setting);
    QFETCH(Refusal, refusal);
    Place place;
    // Only Org is made, which leaves the name App free for a link, a file or a folder.
    QDir().mkpath(place.base + u"/Org"_s);
    switch (setting) {
    case Setting::linkAtApp:
        QVERIFY(QFile::link(place.elsewhere, place.app()));
        break;
    case Setting::linkAtOrganisation:
        // Org exists by now and a link can't be made over it, so the base is emptied first.
        QVERIFY(QDir(place.base).removeRecursively() && QDir().mkpath(place.base));
        QVERIFY(QFile::link(place.elsewhere, place.base + u"/Org"_s));
        // Behind the link waits an App that is the user's own at 0700, so following the link would
        // succeed and the refusal can only come from the link.
        QVERIFY(QDir().mkdir(place.elsewhere + u"/App"_s) && setMode(place.elsewhere + u"/App"_s, 0700));
        break;
    case Setting::appOthersCanWrite:
    case Setting::appGroupCanWrite:
        QVERIFY(QDir().mkdir(place.app()));
        QVERIFY(setMode(place.app(), setting == Setting::appOthersCanWrite ? 0777 : 0770));
        break;
    case Setting::appOfAnotherUser: {
        const OtherUser other;
        if (!other.isThere())
            QSKIP(qPrintable(other.whyNot()));
        // 0755 gives others no write access, which leaves the owner as the only ground for
        // refusal.
        QVERIFY(QDir().mkdir(place.app()) && setMode(place.app(), 0755));
        QVERIFY(other.give(place.app()));
        break;
    }
    case Setting::baseOthersCanWrite:
        QVERIFY(setMode(place.base, 0777));
        break;
    case Setting::fileAtApp:
        QVERIFY(makeFile(place.app(), "not a folder"));
        break;
    }
    const QStringList before = entriesOf(place.app());

    // Asking to create must not change the answer. With baseOthersCanWrite there is no App at all,
    // yet the refusal is notOwnersOnly, so the base is judged before a missing folder is.
    for (const Folder::Create create : {Folder::Create::no, Folder::Create::yes}) {
        const auto opened = Folder::open(place.base, below, create);
        QVERIFY(!opened);
        QCOMPARE(opened.error().refusal, refusal);
        QVERIFY(opened.error().atFolder);
    }
    // Nothing was made, changed or read where the folder was refused.
    QCOMPARE(entriesOf(place.app()), before);
    // The wrong mode is reported, not quietly repaired.
    if (setting == Setting::appOthersCanWrite)
        QCOMPARE(modeOf(place.app()), mode_t(0777));
    // This setting put an App of its own into elsewhere, so elsewhereUntouched(), which expects
    // precious.txt alone, would fail here.
    if (setting == Setting::linkAtOrganisation)
        QCOMPARE(entriesOf(place.elsewhere), (QStringList{u"App"_s, u"precious.txt"_s}));
    else
        QVERIFY(place.elsewhereUntouched());
}

void TestOwnerFile::usesAStickyBaseAsTmpIs()
{
    Place place;
    // The sticky bit keeps other users from renaming or deleting entries they don't own, so the
    // folders made below stay the user's.
    QVERIFY(setMode(place.base, 01777));
    const auto opened = Folder::open(place.base, below, Folder::Create::yes);
    QVERIFY2(opened, opened ? "" : qPrintable(opened.error().reason()));
    // replace() returns a problem or nothing, so the negation means success.
    QVERIFY(!opened.value().replace(u"kept"_s, {"figures"}));
    QCOMPARE(contentOf(place.file()), "figures");
}

// What stands at the name "kept" before it is read and then replaced.
enum class Planted { linkToTheUsersFile, fifo, othersCanWrite, anotherUsersFile, overTheCeiling, folder };
Q_DECLARE_METATYPE(Planted)

void TestOwnerFile::refusesAFileThatIsNotTheUsers_data()
{
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<Refusal>("readRefusal");
    // Where nothing is refused (-1) the replacement takes the planted file's place.
    QTest::addColumn<int>("replaceRefusal");
    QTest::newRow("a link to the user's file") << Planted::linkToTheUsersFile << Refusal::link << int(Refusal::link);
    QTest::newRow("a FIFO") << Planted::fifo << Refusal::wrongKind << int(Refusal::wrongKind);
    // Reading and replacing part ways here: content that others could have written is not read,
    // but the file is the user's own and may give way to a new one at 0600.
    QTest::newRow("the user's, 0666") << Planted::othersCanWrite << Refusal::notOwnersOnly << -1;
    QTest::newRow("another user's, 0644")
        << Planted::anotherUsersFile << Refusal::notOwnersOnly << int(Refusal::notOwnersOnly);
    QTest::newRow("a sparse 2 GiB file") << Planted::overTheCeiling << Refusal::tooLarge << -1;
    QTest::newRow("a folder") << Planted::folder << Refusal::wrongKind << int(Refusal::wrongKind);
}

void TestOwnerFile::refusesAFileThatIsNotTheUsers()
{
    QFETCH(Planted, planted);
    QFETCH(Refusal, readRefusal);
    QFETCH(int, replaceRefusal);
    // 512 MiB. The sparse file planted below is 2 GiB, four times as much.
    constexpr qint64 ceiling = qint64(512) << 20;
    Place place;
    // Opened before anything is planted, so the folder itself is in order and a refusal has to
    // concern the file.
    auto folder = Folder::open(place.base, below, Folder::Create::yes);
    QVERIFY(folder);
    const QByteArray native = QFile::encodeName(place.file());
    switch (planted) {
    case Planted::linkToTheUsersFile:
        QVERIFY(QFile::link(place.precious(), place.file()));
        break;
    case Planted::fifo:
        // Nobody opens the writing end, so an ordinary blocking open for reading would wait
        // forever. The mode is 0600, leaving only the kind of file to object to.
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        break;
    case Planted::othersCanWrite:
        QVERIFY(makeFile(place.file(), "planted", 0666));
        break;
    case Planted::anotherUsersFile: {
        const OtherUser other;
        if (!other.isThere())
            QSKIP(qPrintable(other.whyNot()));
        QVERIFY(makeFile(place.file(), "planted", 0644));
        QVERIFY(other.give(place.file()));
        break;
    }
    case Planted::overTheCeiling:
        QVERIFY(makeFile(place.file(), "head"));
        // Extends the four bytes of "head" to 2 GiB with a hole, so the size is there without the
        // data being written.
        QCOMPARE(::truncate(native.constData(), qint64(2) << 30), 0);
        break;
    case Planted::folder:
        QVERIFY(QDir().mkdir(place.file()));
        break;
    }

    // Refused at once, without a byte read: a FIFO does not hold the read
    // up, a large file is not taken into memory.
    const auto read = folder.value().read(u"kept"_s, ceiling);
    QVERIFY(!read);
    QCOMPARE(read.error().refusal, readRefusal);
    QVERIFY(!read.error().atFolder);
    QCOMPARE(read.error().path, place.file());

    const std::optional<OwnerFile::Problem> replaced = folder.value().replace(u"kept"_s, {"new figures"});
    if (replaceRefusal < 0) {
        QVERIFY2(!replaced, replaced ? qPrintable(replaced->reason()) : "");
        QCOMPARE(contentOf(place.file()), "new figures");
        QCOMPARE(modeOf(place.file()), mode_t(0600));
    } else {
        QVERIFY(replaced);
        QCOMPARE(int(replaced->refusal), replaceRefusal);
        // A refused replacement leaves no temporary file behind either.
        QVERIFY(entriesOf(place.app()) == QStringList{u"kept"_s});
    }
    if (planted == Planted::anotherUsersFile)
        QCOMPARE(contentOf(place.file()), "planted");
    // A link's target is never read, written, or given other permissions.
    QVERIFY(place.elsewhereUntouched());
}

void TestOwnerFile::replacesWholeAndOwnerOnly()
{
    Place place;
    auto folder = Folder::open(place.base, below, Folder::Create::yes);
    QVERIFY(folder);
    QCOMPARE(folder.value().path(), place.app());
    QCOMPARE(folder.value().read(u"kept"_s, 100).error().refusal, Refusal::missing);

    // The parts are joined into one content of 9 bytes. The next replacement has 6, so writing
    // over the old file without cutting it would leave "secondody".
    QVERIFY(!folder.value().replace(u"kept"_s, {"head\n", "body"}));
    QVERIFY(!folder.value().replace(u"kept"_s, {"second"}));
    QCOMPARE(folder.value().read(u"kept"_s, 100).value(), "second");
    QCOMPARE(modeOf(place.file()), mode_t(0600));
    // No temporary file is left beside it.
    QCOMPARE(entriesOf(place.app()), QStringList{u"kept"_s});

    // A file larger than the caller reads is refused; one of that size is read.
    QCOMPARE(folder.value().read(u"kept"_s, 5).error().refusal, Refusal::tooLarge);
    QCOMPARE(folder.value().read(u"kept"_s, 6).value(), "second");
    const auto reader = folder.value().openToRead(u"kept"_s, 6);
    QVERIFY(reader);
    // From offset 2 of "second" only four bytes remain, and asking for 100 returns those. The 6
    // given to openToRead() limits the file's size, not the length asked for here.
    QCOMPARE(reader.value().read(2, 100).value(), "cond");

    QVERIFY(!folder.value().remove(u"kept"_s));
    // The file is gone by now: removing what isn't there is no problem.
    QVERIFY(!folder.value().remove(u"kept"_s));
    QVERIFY(entriesOf(place.app()).isEmpty());
}

void TestOwnerFile::makesFoldersOwnerOnlyAndLeavesOthersAsTheyAre()
{
    Place place;
    // A base that is not there yet is made as the desktop makes it, 0700,
    // whatever the umask lets through.
    const QString base = place.base + u"/cache"_s;
    const mode_t umask = ::umask(0);
    QVERIFY(Folder::open(base, {u"Org"_s}, Folder::Create::yes));
    ::umask(umask);
    // With the umask at 0, a folder made with mode 0777 would show up as such.
    QCOMPARE(modeOf(base), mode_t(0700));
    QCOMPARE(modeOf(base + u"/Org"_s), mode_t(0700));

    // One that was there, the user's and closed to others, is left as it is.
    QVERIFY(setMode(base + u"/Org"_s, 0755));
    // 0755 lets others look but not write, so Org is accepted and keeps its mode while the new App
    // gets 0700.
    QVERIFY(Folder::open(base, {u"Org"_s, u"App"_s}, Folder::Create::yes));
    QCOMPARE(modeOf(base + u"/Org"_s), mode_t(0755));
    QCOMPARE(modeOf(base + u"/Org/App"_s), mode_t(0700));

    // A name that would climb out is not a folder's name.
    const auto climbing = Folder::open(base, {u".."_s}, Folder::Create::yes);
    QVERIFY(!climbing);
    QCOMPARE(climbing.error().refusal, Refusal::wrongKind);
}

void TestOwnerFile::reasonsAreWords()
{
    const OwnerFile::Problem shared{Refusal::notOwnersOnly, true, u"/c/App"_s, 0};
    QCOMPARE(shared.reason(), u"other users can change the folder /c/App"_s);
    // For a failed system call the words are the path and the system's text for the error number.
    const OwnerFile::Problem full{Refusal::failed, false, u"/c/App/.kept.new"_s, ENOSPC};
    QCOMPARE(full.reason(), u"/c/App/.kept.new: "_s + QString::fromLocal8Bit(std::strerror(ENOSPC)));
}

QTEST_GUILESS_MAIN(TestOwnerFile)
#include "tst_ownerfile.moc"
