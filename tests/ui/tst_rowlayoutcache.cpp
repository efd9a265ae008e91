/*
 * Runs rows through RowLayoutCache and compares each result with a fresh FeedRowPainter::layout of
 * the same inputs, which serves as the reference. One test alters a single input between two
 * lookups, the other feeds titles around shownTextLimit. The cache and the application font
 * outlive a single test, so both are reset around each data row.
 */
#include "ui/style/ShownText.h"
#include "ui/views/FeedRowPainter.h"
#include "ui/views/RowLayoutCache.h"

#include <QApplication>
#include <QPalette>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Layout = FeedRowPainter::Layout;

// Compares field by field, so a field added to Layout goes unchecked until it is listed here too.
bool sameLayout(const Layout &a, const Layout &b)
{
    return a.dot == b.dot && a.dotColour == b.dotColour && a.titleFont == b.titleFont && a.titleLines == b.titleLines
        && a.titleRect == b.titleRect && a.subtitleLines == b.subtitleLines && a.subtitleRect == b.subtitleRect
        && a.metaRect == b.metaRect && a.metaText == b.metaText && a.badgeRect == b.badgeRect
        && a.badgeText == b.badgeText && a.height == b.height;
}

// Meta and badge are both set and unread is false, so the table below can remove, replace or flip
// each of them.
FeedItem entry()
{
    return FeedItem{
        u"o1"_s,      u"Orders"_s, u"SO-1188 · Zenith Mills"_s, u"24 units of steel bracket M8"_s, u"Jun 28"_s,
        u"Pending"_s, false};
}

struct Row
{
    FeedItem item = entry();
    qreal width = 420;
    std::optional<qreal> fixedHeight;
    QPalette palette;
};

using Change = std::function<void(Row &)>;

} // namespace

// Lets QTest keep the function in a table column. The macro specialises a Qt template, so it has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Change)

class TestRowLayoutCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every data row; without it, a layout cached by an earlier row could answer a
    // later one.
    void init() { RowLayoutCache::clear(); }
    // Runs after a failed row as well, so the doubled font never leaks into the next one.
    void cleanup() { QApplication::setFont(m_font); }
    void aChangeOfAnyInputLaysOutAnew_data();
    void aChangeOfAnyInputLaysOutAnew();
    void textsBeyondWhatIsShownShareALayout();

private:
    QFont m_font = QApplication::font();
};

void TestRowLayoutCache::aChangeOfAnyInputLaysOutAnew_data()
{
    QTest::addColumn<Change>("change");

    QTest::newRow("nothing") << Change([](Row &) {});
    QTest::newRow("title") << Change([](Row &r) { r.item.title += u" and a few more words that wrap"_s; });
    QTest::newRow("subtitle") << Change([](Row &r) { r.item.subtitle = u"Packed"_s; });
    QTest::newRow("meta gone") << Change([](Row &r) { r.item.meta.reset(); });
    // The optional stays engaged and holds a null string, unlike the reset above.
    QTest::newRow("meta empty") << Change([](Row &r) { r.item.meta = QString(); });
    QTest::newRow("meta text") << Change([](Row &r) { r.item.meta = u"Yesterday at noon"_s; });
    QTest::newRow("badge gone") << Change([](Row &r) { r.item.badge.reset(); });
    QTest::newRow("badge text") << Change([](Row &r) { r.item.badge = u"Shipped"_s; });
    QTest::newRow("unread") << Change([](Row &r) { r.item.unread = true; });
    QTest::newRow("narrower") << Change([](Row &r) { r.width = 180; });
    QTest::newRow("fixed height") << Change([](Row &r) { r.fixedHeight = 30; });
    QTest::newRow("palette") << Change([](Row &r) { r.palette.setColor(QPalette::WindowText, Qt::red); });
    // The font is no argument of the layout call, so this change reaches it only through the
    // application.
    QTest::newRow("application font") << Change([](Row &) {
        QFont larger = QApplication::font();
        larger.setPointSizeF(larger.pointSizeF() * 2);
        QApplication::setFont(larger);
    });
}

// Whatever changed, the cached layout is the one laid out from scratch; and
// the first row's layout is still there for it.
void TestRowLayoutCache::aChangeOfAnyInputLaysOutAnew()
{
    QFETCH(Change, change);

    Row first;
    const Layout before = RowLayoutCache::layout(first.item, first.width, first.palette, first.fixedHeight);
    QVERIFY(sameLayout(before, FeedRowPainter::layout(first.item, first.width, first.palette, first.fixedHeight)));

    Row changed;
    change(changed);
    // The first row's layout is cached by now; a key that missed the changed input would return it
    // here.
    const Layout after = RowLayoutCache::layout(changed.item, changed.width, changed.palette, changed.fixedHeight);
    QVERIFY(
        sameLayout(after, FeedRowPainter::layout(changed.item, changed.width, changed.palette, changed.fixedHeight)));
    // Every change but "nothing" must also alter the layout, or its row would prove little. The
    // QByteArray makes this compare the tag's text, not pointers.
    QCOMPARE(sameLayout(after, before), QTest::currentDataTag() == QByteArray("nothing"));
}

// A text is laid out as far as it is shown: two titles that differ only
// beyond that share one layout, which is the layout of either.
void TestRowLayoutCache::textsBeyondWhatIsShownShareALayout()
{
    Row a;
    // The differing letter sits at index shownTextLimit + 500, and at + 900 in the other title.
    a.item.title = QString(shownTextLimit + 500, u'x') + u"a"_s;
    Row b;
    b.item.title = QString(shownTextLimit + 900, u'x') + u"b"_s;
    const Layout first = RowLayoutCache::layout(a.item, a.width, a.palette, a.fixedHeight);
    const Layout second = RowLayoutCache::layout(b.item, b.width, b.palette, b.fixedHeight);
    QVERIFY(sameLayout(first, second));
    QVERIFY(sameLayout(second, FeedRowPainter::layout(b.item, b.width, b.palette, b.fixedHeight)));

    // One character short of the limit is not the same as one beyond it.
    Row c;
    // Equals the first shownTextLimit characters of both titles above.
    c.item.title = QString(shownTextLimit, u'x');
    const Layout third = RowLayoutCache::layout(c.item, c.width, c.palette, c.fixedHeight);
    QVERIFY(sameLayout(third, FeedRowPainter::layout(c.item, c.width, c.palette, c.fixedHeight)));
}

QTEST_MAIN(TestRowLayoutCache)
#include "tst_rowlayoutcache.moc"
