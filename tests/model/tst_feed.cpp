#include "model/AppSection.h"
#include "json/SnapshotJson.h"

#include <QTest>

#include <array>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(FeedItem)

// How a snapshot stores its entries: every text back exactly as received,
// whether read from a peer or made in code, and each section's entries found
// without a pass over the feed.
class TestFeed : public QObject
{
    Q_OBJECT

private:
    // JSON written with single quotes, to keep the fixtures readable.
    static QByteArray json(const char *text) { return QByteArray(text).replace('\'', '"'); }

    static QByteArray document(const QByteArray &items)
    {
        return json("{'ownerName':'o','headline':'h','metrics':[],'items':[") + items + "]}";
    }

    static AppSnapshot read(const QByteArray &items)
    {
        const auto result = SnapshotJson::read(document(items));
        if (!result)
            qFatal("%s", qPrintable(result.error().message()));
        return result.value();
    }

    // Where a section's entries stand, found the slow way: by comparing the
    // text of every entry.
    static QList<qsizetype> scanned(const Feed &feed, AppSection section)
    {
        QList<qsizetype> found;
        for (qsizetype i = 0; i < feed.size(); ++i) {
            if (feed.at(i).section == section.rawValue())
                found.append(i);
        }
        return found;
    }

private Q_SLOTS:
    void entriesComeBackExactly_data()
    {
        QTest::addColumn<FeedItem>("item");
        const QString longText = u"A text far longer than any that is stored only once: "_s + QString(200, u'é');
        QTest::newRow("plain") << FeedItem{u"o1"_s, u"Orders"_s, u"SO-1"_s, u"Acme"_s, u"Open"_s, u"New"_s, true};
        QTest::newRow("absent, empty and false differ")
            << FeedItem{u""_s, u""_s, u""_s, u""_s, u""_s, std::nullopt, false};
        QTest::newRow("all optional absent")
            << FeedItem{u"x"_s, u"Nowhere"_s, u"t"_s, u"s"_s, std::nullopt, std::nullopt, std::nullopt};
        QTest::newRow("non-ASCII and emoji")
            << FeedItem{u"ü"_s, u"Vendors"_s, u"Zürich 😀"_s, u"\u20B9 5 \u00B7 \u4E2D"_s, u"Jun 28"_s, u"Ω"_s, {}};
        QTest::newRow("leading U+FEFF in every text")
            << FeedItem{u"\uFEFFi"_s, u"\uFEFFOrders"_s, u"\uFEFFt"_s, u"\uFEFF"_s, u"\uFEFFm"_s, u"\uFEFFb"_s, {}};
        QTest::newRow("two leading U+FEFF")
            << FeedItem{u"\uFEFF\uFEFFi"_s, u"\uFEFF\uFEFFers"_s, u"\uFEFF\uFEFF"_s, u"s"_s, {}, {}, {}};
        QTest::newRow("escapes and controls")
            << FeedItem{u"q\"b\\"_s, u"Finance"_s, u"tab\tnl\n"_s, u"\u0001ctl"_s, u"/"_s, {}, {}};
        QTest::newRow("long texts where short ones are pooled")
            << FeedItem{u"i"_s, longText, longText, longText, longText, longText, true};
        QTest::newRow("shared texts about 255 bytes long")
            << FeedItem{u"i"_s, QString(254, u'x'), u"t"_s, u"s"_s, QString(255, u'y'), QString(256, u'z'), false};
    }

    void entriesComeBackExactly()
    {
        QFETCH(FeedItem, item);
        // Between two neighbours, so that no text can run into another.
        const FeedItem before{u"a"_s, u"Orders"_s, u"first"_s, u"one"_s, u"Open"_s, std::nullopt, true};
        const FeedItem after{u"z"_s, u"Inventory"_s, u"last"_s, u"two"_s, std::nullopt, u"Low"_s, false};
        const QList<FeedItem> items{before, item, after};

        const Feed made(items);
        QCOMPARE(made.size(), 3);
        QCOMPARE(QList<FeedItem>(made.begin(), made.end()), items);

        AppSnapshot snapshot;
        snapshot.items = made;
        const AppSnapshot back = SnapshotJson::read(SnapshotJson::write(snapshot)).value();
        QCOMPARE(QList<FeedItem>(back.items.begin(), back.items.end()), items);
        QVERIFY(back.items == made);
        QVERIFY(!back.items.isSharedWith(made));
    }

    void sectionsAreIndexedWhileReading()
    {
        // Near misses of the names, names that arrive after the store of
        // repeated texts is full, and entries of no section at all.
        QByteArray items;
        const QList<QByteArray> sections{"Orders",  "orders", "Orders ", "\xEF\xBB\xBFOrders", "Finance",
                                         "Vendors", "Vendor", "",        "Inventory",          "Ordersx"};
        for (int i = 0; i < 9000; ++i) {
            const QByteArray section = i % 3 == 0 ? sections[(i / 3) % sections.size()] : "s" + QByteArray::number(i);
            if (i)
                items += ',';
            items += json("{'id':'i") + QByteArray::number(i) + json("','section':'") + section
                + json("','title':'t','subtitle':'u'}");
        }
        const AppSnapshot snapshot = read(items);
        QCOMPARE(snapshot.items.size(), 9000);
        for (AppSection section : AppSection::allCases()) {
            QCOMPARE(section.positions(snapshot), scanned(snapshot.items, section));
            QCOMPARE(section.positions(snapshot).size(), 300);
        }
        QCOMPARE(AppSection(AppSection::orders).items(snapshot, 2).at(1).id, u"i30"_s);
    }

    void textsStoredOnceStayDistinct()
    {
        // Short repeated texts are stored once, found again by their bytes:
        // texts of every pooled length that differ in a single byte, at any
        // place, must each come back as themselves, the first time and later.
        QList<FeedItem> items;
        for (int size = 1; size <= 33; ++size) {
            const QString base(size, u'a');
            for (int at = 0; at < size; ++at) {
                QString near = base;
                near[at] = u'b';
                for (const QString &text : {base, near, base, near})
                    items.append(FeedItem{u"i"_s, text, u"t"_s, u"s"_s, text, near, {}});
            }
        }
        const Feed feed(items);
        QCOMPARE(QList<FeedItem>(feed.begin(), feed.end()), items);
    }

    void joinedBuildersReadAsOne()
    {
        // A feed read on several threads is joined from their builders, a
        // builder that was joined itself among them: entries, pooled texts
        // and section positions read as if one builder had made them all.
        QList<FeedItem> items;
        for (int i = 0; i < 30; ++i) {
            items.append(FeedItem{u"i"_s + QString::number(i), i % 4 ? u"Orders"_s : u"Finance"_s, u"t"_s, u"s"_s,
                                  i % 2 ? std::optional(u"Open"_s) : std::nullopt, std::nullopt,
                                  i % 3 ? std::optional(i % 5 == 0) : std::nullopt});
        }
        std::array<Feed::Builder, 3> builders{Feed::Builder(0, 0), Feed::Builder(0, 0), Feed::Builder(0, 0)};
        for (int i = 0; i < items.size(); ++i)
            builders[i < 7 ? 0 : i < 25 ? 1 : 2].append(items[i]);
        builders[1].join(std::move(builders[2]));
        builders[0].join(std::move(builders[1]));
        const Feed joined = std::move(builders[0]).finish();

        QCOMPARE(QList<FeedItem>(joined.begin(), joined.end()), items);
        QVERIFY(joined == Feed(items));
        for (AppSection section : AppSection::allCases())
            QCOMPARE(joined.positions(section), scanned(joined, section));
    }

    void copiesShareOneFeed()
    {
        const AppSnapshot snapshot = read(json("{'id':'o','section':'Orders','title':'t','subtitle':'u'}"));
        const AppSnapshot copy = snapshot;
        QVERIFY(copy.items.isSharedWith(snapshot.items));
        QCOMPARE(&AppSection(AppSection::orders).positions(copy), &AppSection(AppSection::orders).positions(snapshot));

        const Feed empty;
        QVERIFY(empty.isEmpty());
        QVERIFY(empty.positions(AppSection::orders).isEmpty());
        QCOMPARE(empty.value(0), FeedItem());
        QVERIFY(empty == Feed(QList<FeedItem>()));
    }
};

QTEST_GUILESS_MAIN(TestFeed)
#include "tst_feed.moc"
