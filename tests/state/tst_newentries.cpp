#include "model/AppSnapshot.h"
#include "state/AppViewModel.h"
#include "state/EntryDiff.h"
#include "state/NewEntries.h"
#include "stores/AppSettings.h"
#include "stores/KnownEntries.h"
#include "json/SnapshotJson.h"

#include "StateFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;
using Origin = AppViewModel::LoadOrigin;

namespace {

// "Orders:o1 Finance:f1": entries by section and id, in feed order.
AppSnapshot snapshotOf(const QString &entries)
{
    AppSnapshot snapshot = AppSnapshot::empty();
    QList<FeedItem> items;
    for (const QString &entry : entries.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(u':');
        items.append(feedItem(parts[1], parts[0]));
    }
    snapshot.items = items;
    return snapshot;
}

// The new entries of the snapshot shown, as snapshotOf writes them.
QString newOnes(AppViewModel *state)
{
    QStringList found;
    for (const FeedItem &item : state->snapshot().items) {
        const auto section = AppSection::fromRawValue(item.section);
        if (section && state->newEntries()->isNew(*section, item.id))
            found << item.section + u':' + item.id;
    }
    return found.join(u' ');
}

QString counts(NewEntries *entries)
{
    QStringList found;
    for (const AppSection section : AppSection::allCases()) {
        if (entries->count(section) > 0)
            found << section.rawValue() + u'=' + QString::number(entries->count(section));
    }
    return found.join(u' ');
}

QString arrivals(const QSignalSpy &spy)
{
    QStringList found;
    for (const QList<QVariant> &signal : spy) {
        for (const NewEntries::Arrival &arrival : signal.at(1).value<QList<NewEntries::Arrival>>())
            found << arrival.section.rawValue() + u':' + arrival.id;
    }
    return found.join(u' ');
}

// A section as a signal carried it (a section has no default value to read it into).
AppSection sectionIn(const QVariant &argument)
{
    Q_ASSERT(argument.metaType() == QMetaType::fromType<AppSection>());
    return *static_cast<const AppSection *>(argument.constData());
}

// The state's backend, with the kept snapshot in a cache folder of the test's own.
struct Fixture : StateFixture
{
    Fixture()
        : StateFixture(std::chrono::seconds(2), std::chrono::seconds(2), UpdateHost::none)
    {
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    }

    NewEntries *entries() { return viewModel()->newEntries(); }
    // One load as `origin` starts it, until what it changes is known.
    void loadAs(Origin origin)
    {
        QCoro::waitFor(viewModel()->load(origin));
        QTRY_VERIFY(entries()->isSettled());
    }
    void show(const QString &entries, Origin origin = Origin::timer)
    {
        serveSnapshot(snapshotOf(entries));
        loadAs(origin);
    }
    QString knownFile() { return KnownEntries::filePath(server().baseUrl().toString()); }

    QTemporaryDir cache;
};

enum class Outcome { live, sampleData, keptFigures };

} // namespace

Q_DECLARE_METATYPE(Outcome)

class TestNewEntries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void whatIsNew_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("newThen");
        QTest::addColumn<QString>("newOnceLive"); // the same snapshot loaded once more, live

        QTest::newRow("added") << "Orders:o1 Orders:o2"
                               << "Orders:o3 Orders:o1 Orders:o2 Finance:f1" << Outcome::live << "Orders:o3 Finance:f1"
                               << "Orders:o3 Finance:f1";
        QTest::newRow("removed") << "Orders:o1 Orders:o2"
                                 << "Orders:o2" << Outcome::live << ""
                                 << "";
        QTest::newRow("moved") << "Orders:o1 Orders:o2"
                               << "Orders:o2 Orders:o1" << Outcome::live << ""
                               << "";
        QTest::newRow("changed section") << "Orders:o1"
                                         << "Finance:o1" << Outcome::live << "Finance:o1"
                                         << "Finance:o1";
        QTest::newRow("same id in another section") << "Orders:x"
                                                    << "Orders:x Vendors:x" << Outcome::live << "Vendors:x"
                                                    << "Vendors:x";
        QTest::newRow("in no section") << "Orders:o1"
                                       << "Orders:o1 orders:o2" << Outcome::live << ""
                                       << "";
        QTest::newRow("same id twice") << "Orders:o1"
                                       << "Orders:o2 Orders:o2" << Outcome::live << "Orders:o2 Orders:o2"
                                       << "Orders:o2 Orders:o2";
        QTest::newRow("sample data") << "Orders:o1"
                                     << "Orders:o1 Orders:o9" << Outcome::sampleData << ""
                                     << "Orders:o9";
        QTest::newRow("kept figures") << "Orders:o1"
                                      << "Orders:o1 Orders:o9" << Outcome::keptFigures << ""
                                      << "Orders:o9";
    }

    // The first snapshot makes its entries known, a later one's unknown
    // entries arrive and are new; sample data and kept figures are never
    // new and change nothing known.
    void whatIsNew()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(Outcome, outcome);
        QFETCH(QString, newThen);
        QFETCH(QString, newOnceLive);

        Fixture f;
        if (outcome == Outcome::keptFigures)
            f.viewModel()->settings().setOfflineFigures(AppSettings::OfflineFigures::lastReceived);
        QSignalSpy arrived(f.entries(), &NewEntries::arrived);
        f.show(before);
        QCOMPARE(newOnes(f.viewModel()), QString());
        QCOMPARE(arrived.count(), 0);

        if (outcome == Outcome::live) {
            f.show(after);
            QCOMPARE(arrived.count(), newThen.isEmpty() ? 0 : 1);
        } else {
            f.failSnapshot();
            f.loadAs(Origin::timer);
            QVERIFY(f.viewModel()->isOffline());
            QCOMPARE(arrived.count(), 0);
        }
        QCOMPARE(newOnes(f.viewModel()), newThen);

        // Never twice for the same entry; still new until looked at.
        arrived.clear();
        f.show(after);
        QCOMPARE(newOnes(f.viewModel()), newOnceLive);
        QCOMPARE(arrivals(arrived), outcome == Outcome::live ? QString() : newOnceLive);
    }

    // What arrives is said once, in feed order, with who asked for the load;
    // a section marked seen is counted no more, and says so.
    void arrivalsAndSeen()
    {
        Fixture f;
        f.show(u"Orders:o1 Finance:f1"_s);
        QSignalSpy arrived(f.entries(), &NewEntries::arrived);
        QSignalSpy counted(f.entries(), &NewEntries::countsChanged);
        f.show(u"Finance:f2 Orders:o2 Orders:o1 Orders:o3 Finance:f1"_s, Origin::networkReturn);
        QCOMPARE(arrived.count(), 1);
        QCOMPARE(arrived.at(0).at(0).value<Origin>(), Origin::networkReturn);
        QCOMPARE(arrivals(arrived), u"Finance:f2 Orders:o2 Orders:o3"_s);
        const auto first = arrived.at(0).at(1).value<QList<NewEntries::Arrival>>().first();
        QCOMPARE(first.title, u"Title f2"_s);
        QCOMPARE(first.subtitle, u"Subtitle of f2"_s);
        QCOMPARE(counts(f.entries()), u"Orders=2 Finance=1"_s);
        QCOMPARE(f.entries()->total(), 3);
        QVERIFY(counted.count() >= 1);

        QSignalSpy seen(f.entries(), &NewEntries::sectionSeen);
        counted.clear();
        f.entries()->markSeen(AppSection::orders);
        QCOMPARE(seen.count(), 1);
        QCOMPARE(sectionIn(seen.at(0).at(0)), AppSection::orders);
        QCOMPARE(counted.count(), 1);
        QCOMPARE(counts(f.entries()), u"Finance=1"_s);
        f.entries()->markSeen(AppSection::orders); // nothing left to see: no signal
        QCOMPARE(seen.count(), 1);

        // Seen while the next snapshot is still being worked out: stays seen.
        f.entries()->showFromBackend(
            snapshotOf(u"Finance:f2 Orders:o2 Orders:o1 Orders:o3 Finance:f1 Vendors:v1"_s).items,
            f.server().baseUrl().toString(), Origin::timer);
        f.entries()->markAllSeen();
        QTRY_VERIFY(f.entries()->isSettled());
        QCOMPARE(counts(f.entries()), u"Vendors=1"_s);
        QCOMPARE(seen.count(), 2);
    }

    // Across a restart nothing arrives twice, and what was not looked at is
    // still new; each address has what is known of it to itself.
    void keptAcrossRestartsPerAddress()
    {
        Fixture f;
        f.show(u"Orders:o1 Finance:f1"_s);
        f.show(u"Orders:o2 Orders:o1 Finance:f2 Finance:f1"_s);
        f.entries()->markSeen(AppSection::orders);
        QCOMPARE(counts(f.entries()), u"Finance=1"_s);

        f.restart();
        QSignalSpy arrived(f.entries(), &NewEntries::arrived);
        f.show(u"Orders:o2 Orders:o1 Finance:f2 Finance:f1"_s, Origin::user);
        QCOMPARE(arrived.count(), 0);
        QCOMPARE(newOnes(f.viewModel()), u"Finance:f2"_s);

        // Only the owner may read what is known, and the file doesn't name the address.
        const QFileInfo file(f.knownFile());
        QVERIFY(file.exists());
        QCOMPARE(file.permissions() & 0x0077, QFileDevice::Permissions());
        QVERIFY(!file.fileName().contains(u"127.0.0.1"_s));
        QCOMPARE(QFileInfo(file.absolutePath()).permissions() & 0x0077, QFileDevice::Permissions());
        QCOMPARE(file.absolutePath(), f.settings().stateDirectory() + u"/Orvane/Orvane ERP"_s);

        TestHttpServer other;
        other.route(TestPaths::snapshot,
                    TestHttpServer::Response::json(
                        SnapshotJson::write(snapshotOf(u"Orders:o1 Orders:o2 Finance:f2 Finance:f9"_s))));
        f.viewModel()->settings().setBaseURL(other.baseUrl().toString());
        f.loadAs(Origin::timer);
        QCOMPARE(newOnes(f.viewModel()), QString());
        QCOMPARE(arrived.count(), 0);

        f.viewModel()->settings().setBaseURL(f.server().baseUrl().toString());
        f.show(u"Orders:o2 Orders:o1 Finance:f2 Finance:f1"_s);
        QCOMPARE(newOnes(f.viewModel()), u"Finance:f2"_s);
    }

    void damagedFile_data()
    {
        QTest::addColumn<int>("cutTo");  // bytes kept; -1 keeps them all
        QTest::addColumn<int>("flipAt"); // a byte changed; -1 none
        QTest::newRow("cut short") << 30 << -1;
        QTest::newRow("cut to nothing") << 0 << -1;
        QTest::newRow("a byte of an entry changed") << -1 << 26;
        QTest::newRow("its header changed") << -1 << 2;
    }

    // A damaged file means nothing is known yet: the next snapshot is a
    // first sight, nothing in it is new, and the file is made whole again.
    void damagedFile()
    {
        QFETCH(int, cutTo);
        QFETCH(int, flipAt);
        Fixture f;
        f.show(u"Orders:o1 Orders:o2"_s);
        QTRY_VERIFY(QFileInfo(f.knownFile()).size() > 30);
        QFile file(f.knownFile());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        if (cutTo >= 0)
            bytes.truncate(cutTo);
        if (flipAt >= 0)
            bytes[flipAt] = char(bytes[flipAt] ^ 0x40);
        QVERIFY(file.resize(0) && file.seek(0) && file.write(bytes) == bytes.size());
        file.close();

        f.restart();
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"known entries in .* are ignored, nothing is known yet"_s));
        f.show(u"Orders:o3 Orders:o1 Orders:o2"_s);
        QCOMPARE(newOnes(f.viewModel()), QString());
        f.show(u"Orders:o4 Orders:o3 Orders:o1 Orders:o2"_s);
        QCOMPARE(newOnes(f.viewModel()), u"Orders:o4"_s);
    }

    // A state folder that other users can change is neither read nor written:
    // what is known lasts as long as the process, with a line in the log.
    void folderOthersCanChange()
    {
        Fixture f;
        f.show(u"Orders:o1 Orders:o2"_s);
        QTRY_VERIFY(QFileInfo::exists(f.knownFile()));
        const QString folder = QFileInfo(f.knownFile()).absolutePath();
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
        const QDateTime written = QFileInfo(f.knownFile()).lastModified();

        f.restart();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"known entries in .* are ignored"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"could not be kept"_s));
        f.show(u"Orders:o3 Orders:o1 Orders:o2"_s);
        QCOMPARE(newOnes(f.viewModel()), QString());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"could not be kept"_s));
        f.show(u"Orders:o4 Orders:o3 Orders:o1 Orders:o2"_s);
        QCOMPARE(newOnes(f.viewModel()), u"Orders:o4"_s);
        NewEntries::pool()->waitForDone();
        QCOMPARE(QFileInfo(f.knownFile()).lastModified(), written);
    }

    // What no snapshot held for four weeks is forgotten; then it is new again.
    void forgottenAfterWeeks()
    {
        const quint64 o1 = KnownEntries::keyOf(AppSection::orders, "o1");
        const quint64 o2 = KnownEntries::keyOf(AppSection::orders, "o2");
        const quint64 o3 = KnownEntries::keyOf(AppSection::orders, "o3");
        const quint32 today = 20000;
        const auto keysOf = [](const KnownEntries::Set &set) {
            QSet<quint64> keys;
            for (const KnownEntries::Record &record : set)
                keys.insert(record.key);
            return keys;
        };
        KnownEntries::Set known{{o1, today - 27, 0}, {o2, today - 28, 0}};
        std::sort(known.begin(), known.end(), [](const auto &a, const auto &b) { return a.key < b.key; });
        const EntryDiff later = diffEntries(Feed{feedItem(u"o3"_s, u"Orders"_s)}, known, today, false);
        QCOMPARE(keysOf(later.known), (QSet<quint64>{o1, o3}));

        const Feed o1Only{feedItem(u"o1"_s, u"Orders"_s)};
        const KnownEntries::Set old{{o1, today - 28, 0}};
        const EntryDiff heldAgain = diffEntries(o1Only, old, today, false);
        QCOMPARE(heldAgain.arrived.size(), size_t(0));
        QCOMPARE(heldAgain.known.at(0).day, today);

        const EntryDiff forgotten = diffEntries(Feed{}, old, today, false);
        QVERIFY(forgotten.known.empty());
        QCOMPARE(diffEntries(o1Only, forgotten.known, today, false).arrived, std::vector<qsizetype>{0});
    }
};

QTEST_GUILESS_MAIN(TestNewEntries)
#include "tst_newentries.moc"
