/*
 * Builds small JSON documents by hand, runs them through SnapshotJson::read and checks the strings
 * that come out in the feed items. A fixture of one item goes through onlyItem, which wraps it
 * into a full document, parses it and hands the item back by value, so a test owns it and may edit
 * it. The last test parses thousands of items from one document instead.
 */
#include "json/SnapshotJson.h"

#include <QTest>

using namespace Qt::StringLiterals;

// How the reader turns a peer's text into strings: exactly as sent, and as
// values that stay independent of one another however they were allocated.
class TestPeerText : public QObject
{
    Q_OBJECT

private:
    // JSON written with single quotes, to keep the fixtures readable.
    static QByteArray json(const char *text) { return QByteArray(text).replace('\'', '"'); }

    // Takes item text that already has its double quotes, since only the wrapper is converted
    // here. Several items joined by commas fit between the brackets as well as one.
    static QByteArray document(const QByteArray &item)
    {
        return json("{'ownerName':'o','headline':'h','metrics':[],'items':[") + item + "]}";
    }

    static FeedItem onlyItem(const QByteArray &item)
    {
        const auto result = SnapshotJson::read(document(item));
        // QVERIFY cannot be used in a function that returns a value, so a fixture that does not
        // parse ends the whole run here.
        if (!result)
            qFatal("%s", qPrintable(result.error().message()));
        return result.value().items.value(0);
    }

private Q_SLOTS:
    void textKeepsLeadingByteOrderMark_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("field");
        const QByteArray bom = "\xEF\xBB\xBF";
        QTest::newRow("id") << json("{'id':'") + bom + json("x','section':'s','title':'t','subtitle':'u'}") << u"id"_s;
        QTest::newRow("title") << json("{'id':'i','section':'s','title':'") + bom + json("x','subtitle':'u'}")
                               << u"title"_s;
        QTest::newRow("pooled section") << json("{'id':'i','section':'") + bom + json("x','title':'t','subtitle':'u'}")
                                        << u"section"_s;
        QTest::newRow("pooled meta") << json("{'id':'i','section':'s','title':'t','subtitle':'u','meta':'") + bom
                + json("x'}") << u"meta"_s;
    }

    void textKeepsLeadingByteOrderMark()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, field);
        const FeedItem read = onlyItem(item);
        // An absent meta becomes an empty string, which fails the comparison below instead of
        // being dereferenced.
        const QString text = field == u"id"_s ? read.id
            : field == u"title"_s             ? read.title
            : field == u"section"_s           ? read.section
                                              : read.meta.value_or(QString());
        // Two characters are expected; a decoder that took the mark for a signature would leave
        // just x.
        QCOMPARE(text, QString(QChar(0xFEFF)) + u"x"_s);
    }

    void textsOfOneEntryAreIndependentValues()
    {
        FeedItem item = onlyItem(
            json("{'id':'SO-1','section':'Orders','title':'Ünïcode 😀','subtitle':'Acme · Rs 84,000'}"));
        QString id = item.id;

        // Changed while its neighbours are alive: they keep their text.
        item.title.append(u" and more"_s);
        // Grows to SO-1 followed by 36 x, while the copy in id must still read SO-1.
        item.id.resize(40, u'x');
        QCOMPARE(item.title, u"Ünïcode 😀 and more"_s);
        QCOMPARE(item.subtitle, u"Acme · Rs 84,000"_s);
        QCOMPARE(id, u"SO-1"_s);

        // The last holder of the shared characters may grow and change them freely.
        QString subtitle = item.subtitle;
        // Both releases come before the edits, so that no other string in this test still holds
        // the entry's characters.
        item = FeedItem();
        id = QString();
        subtitle.prepend(u'<');
        subtitle.append(u" and a good deal more text than the entry had"_s);
        QCOMPARE(subtitle, u"<Acme · Rs 84,000 and a good deal more text than the entry had"_s);
        QCOMPARE(subtitle.utf16()[subtitle.size()], u'\0');
    }

    void manyDistinctShortTextsAllReadBack()
    {
        // More distinct short texts than are ever pooled.
        QByteArray items;
        constexpr int count = 6000;
        for (int i = 0; i < count; ++i) {
            if (i)
                items += ',';
            // Entry 142 gets section s142 and badge b42: sections never repeat, while each of the
            // 100 badges comes up 60 times.
            items += json("{'id':'i','section':'s") + QByteArray::number(i)
                + json("','title':'t','subtitle':'u','badge':'b") + QByteArray::number(i % 100) + json("'}");
        }
        const auto result = SnapshotJson::read(document(items));
        QVERIFY(result);
        const auto &read = result.value().items;
        QCOMPARE(read.size(), count);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(read[i].section, u"s"_s + QString::number(i));
            QCOMPARE(read[i].badge, std::optional<QString>(u"b"_s + QString::number(i % 100)));
        }
    }
};

QTEST_GUILESS_MAIN(TestPeerText)
#include "tst_peertext.moc"
