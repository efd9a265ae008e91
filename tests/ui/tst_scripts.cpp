// Business data in the world's scripts, read from the real dashboard: every
// text has its glyphs (no missing-glyph boxes: the fonts the package
// recommends are installed), and every line's ink starts on the side of its
// own direction, in a left-to-right and in a mirrored interface.

#include "StateFixture.h"

#include "ui/screens/DashboardView.h"
#include "ui/style/Style.h"
#include "ui/views/FeedRow.h"
#include "ui/views/FeedRowPainter.h"
#include "ui/views/MetricCard.h"

#include <QApplication>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One name and one line of text per script.
const QList<std::pair<QString, QString>> &samples()
{
    static const QList<std::pair<QString, QString>> list{
        {u"Latin"_s, u"Zürich Lieferung № 42 — café"_s},
        {u"Greek"_s, u"Παραγγελία Αθήνα"_s},
        {u"Cyrillic"_s, u"Заказ Москва"_s},
        {u"Arabic"_s, u"طلب شراء جديد"_s},
        {u"Hebrew"_s, u"הזמנה חדשה מספק"_s},
        {u"Devanagari"_s, u"राजेश कुमार ट्रेडर्स"_s},
        {u"Bengali"_s, u"কলকাতা সরবরাহ"_s},
        {u"Tamil"_s, u"சென்னை விநியோகம்"_s},
        {u"Thai"_s, u"ใบสั่งซื้อ กรุงเทพ"_s},
        {u"Korean"_s, u"서울 주문 배송"_s},
        {u"Chinese"_s, u"上海供应商订单"_s},
        {u"Japanese"_s, u"東京の注文 カタカナ"_s},
        {u"Emoji"_s, u"📦 🚚 ✅ 👍🏽"_s},
    };
    return list;
}

const QStringList sections{u"Orders"_s, u"Inventory"_s, u"Finance"_s, u"Vendors"_s};

// At most four entries per section show on the dashboard: the samples are
// spread over the sections, with the direction cases among them.
AppSnapshot multilingualSnapshot()
{
    QList<FeedItem> items;
    int index = 0;
    for (const auto &[name, text] : samples()) {
        items << FeedItem{name, sections[index % 4], text, text, u"12:00"_s, std::nullopt, true};
        ++index;
    }
    // An English title over an Arabic subtitle, and the other way round.
    items << FeedItem{u"mixed-en"_s, u"Vendors"_s, u"Order 7"_s, u"مورد جديد"_s, u"09:30"_s, u"New"_s, true};
    items << FeedItem{u"mixed-he"_s, u"Finance"_s, u"חשבונית"_s, u"Invoice 7"_s, u"09:31"_s, std::nullopt, false};
    return AppSnapshot{u"Owner"_s,
                       u"Today"_s,
                       {Metric{u"ar"_s, u"الإيرادات"_s, u"١٬٢٣٤ ر.س"_s, std::nullopt},
                        Metric{u"en"_s, u"Revenue"_s, u"Rs 12,34,56,789"_s, std::nullopt}},
                       Feed(items)};
}

// The first and last column with ink in `area` of `image`: pixels clearly
// apart from the colour at the area's top left corner. (-1, -1) when none.
std::pair<int, int> inkColumns(const QImage &image, const QRect &area)
{
    const int background = qGray(image.pixel(area.topLeft()));
    int first = -1;
    int last = -1;
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (std::abs(qGray(image.pixel(x, y)) - background) > 60) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// Whether the ink in `area` hugs its start side (left for a left-to-right
// text, right for a right-to-left one) and leaves the other side empty.
QString inkSide(const QImage &image, const QRect &area, bool rightToLeft)
{
    const auto [first, last] = inkColumns(image, area);
    if (first < 0)
        return u"no ink"_s;
    constexpr int slack = 6;
    const bool atLeft = first - area.left() <= slack;
    const bool atRight = area.right() - last <= slack;
    if (rightToLeft ? atRight && !atLeft : atLeft && !atRight)
        return u"ok"_s;
    return u"ink from %1 to %2 in %3..%4"_s.arg(first).arg(last).arg(area.left()).arg(area.right());
}

} // namespace

class TestScripts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyScriptHasItsGlyphs_data();
    void everyScriptHasItsGlyphs();
    void linesStartOnTheirOwnSide_data();
    void linesStartOnTheirOwnSide();
    void cardTextsStartOnTheirOwnSide_data();
    void cardTextsStartOnTheirOwnSide();

private:
    // The dashboard drawn in an interface of `direction`, as a picture.
    QImage picture(Qt::LayoutDirection direction);
    FeedRow *row(const QString &id) const;

    std::unique_ptr<StateFixture> m_state;
    std::unique_ptr<DashboardView> m_view;
};

void TestScripts::initTestCase()
{
    m_state = std::make_unique<StateFixture>();
    m_state->serveSnapshot(multilingualSnapshot());
    m_state->load();
    QVERIFY(!m_state->viewModel()->isOffline());
    m_view = std::make_unique<DashboardView>(m_state->viewModel(), [](const QUrl &) {});
    // Tall enough for every preview without scrolling.
    m_view->resize(1000, 2600);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

QImage TestScripts::picture(Qt::LayoutDirection direction)
{
    m_view->setLayoutDirection(direction);
    QCoreApplication::processEvents();
    QImage image(m_view->size(), QImage::Format_ARGB32);
    image.fill(m_view->palette().color(QPalette::Window));
    m_view->render(&image);
    return image;
}

FeedRow *TestScripts::row(const QString &id) const
{
    for (FeedRow *candidate : m_view->findChildren<FeedRow *>()) {
        if (candidate->item().id == id)
            return candidate;
    }
    return nullptr;
}

void TestScripts::everyScriptHasItsGlyphs_data()
{
    QTest::addColumn<QString>("id");
    for (const auto &[name, text] : samples())
        QTest::newRow(qPrintable(name)) << name;
}

void TestScripts::everyScriptHasItsGlyphs()
{
    QFETCH(QString, id);
    FeedRow *shown = row(id);
    QVERIFY(shown);
    const QImage image = picture(Qt::LeftToRight);
    const FeedRowPainter::Layout layout = FeedRowPainter::layout(shown->item(), shown->width(), shown->palette());
    const QRect title = layout.titleRect.toAlignedRect().translated(shown->mapTo(m_view.get(), QPoint()));
    QVERIFY2(inkColumns(image, title).first >= 0, "the title draws nothing");

    // The glyphs the row draws its title with, after the font fallback:
    // glyph 0 is the missing-glyph box of a font.
    QTextLayout text(shown->item().title, layout.titleFont);
    text.beginLayout();
    text.createLine();
    text.endLayout();
    const QList<QGlyphRun> runs = text.glyphRuns();
    QVERIFY(!runs.isEmpty());
    for (const QGlyphRun &run : runs) {
        QVERIFY2(!run.glyphIndexes().contains(0),
                 qPrintable(u"a box in %1 (font %2); tools/install-deps.sh installs the fonts"_s.arg(
                     shown->item().title, run.rawFont().familyName())));
    }
}

void TestScripts::linesStartOnTheirOwnSide_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<Qt::LayoutDirection>("interface");
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        const QString suffix = direction == Qt::LeftToRight ? u", left-to-right"_s : u", mirrored"_s;
        for (const QString &id : {u"Latin"_s, u"Arabic"_s, u"Hebrew"_s, u"Devanagari"_s, u"mixed-en"_s, u"mixed-he"_s})
            QTest::newRow(qPrintable(id + suffix)) << id << direction;
    }
}

void TestScripts::linesStartOnTheirOwnSide()
{
    QFETCH(QString, id);
    QFETCH(Qt::LayoutDirection, interface);
    FeedRow *shown = row(id);
    QVERIFY(shown);
    const QImage image = picture(interface);
    const FeedItem &item = shown->item();
    const FeedRowPainter::Layout layout = FeedRowPainter::layout(item, shown->width(), shown->palette());
    const QPoint origin = shown->mapTo(m_view.get(), QPoint());
    const bool mirrored = interface == Qt::RightToLeft;
    const auto place = [&](const QRectF &r) {
        const QRect aligned = r.toAlignedRect();
        const QRect inRow = mirrored
            ? QRect(shown->width() - aligned.right() - 1, aligned.top(), aligned.width(), aligned.height())
            : aligned;
        return inRow.translated(origin);
    };

    QCOMPARE(inkSide(image, place(layout.titleRect), item.title.isRightToLeft()), u"ok"_s);
    QCOMPARE(inkSide(image, place(layout.subtitleRect), item.subtitle.isRightToLeft()), u"ok"_s);
    // The unread dot and the meta keep their places whatever the texts' own
    // direction, and change sides only in a mirrored interface.
    if (item.isUnread()) {
        const QColor centre = image.pixelColor(place(layout.dot).center());
        const QColor accent = Style::accent();
        QVERIFY2(std::abs(centre.red() - accent.red()) + std::abs(centre.green() - accent.green())
                         + std::abs(centre.blue() - accent.blue())
                     < 60,
                 qPrintable(centre.name()));
    }
    QVERIFY(layout.metaRect);
    QVERIFY(inkColumns(image, place(*layout.metaRect)).first >= 0);
}

void TestScripts::cardTextsStartOnTheirOwnSide_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("Arabic card") << u"الإيرادات"_s << true;
    QTest::newRow("English card") << u"Revenue"_s << false;
}

void TestScripts::cardTextsStartOnTheirOwnSide()
{
    QFETCH(QString, label);
    QFETCH(bool, rightToLeft);
    for (const Qt::LayoutDirection interface : {Qt::LeftToRight, Qt::RightToLeft}) {
        const QImage image = picture(interface);
        MetricCard *card = nullptr;
        for (MetricCard *candidate : m_view->findChildren<MetricCard *>()) {
            if (candidate->metric().label == label)
                card = candidate;
        }
        QVERIFY(card);
        // The card's label and its value beside it start on the same side.
        for (const QString &name : {u"metricLabel"_s, u"metricValue"_s}) {
            auto *text = card->findChild<QWidget *>(name);
            QVERIFY(text);
            const QRect area(text->mapTo(m_view.get(), QPoint()), text->size());
            QVERIFY2(inkSide(image, area, rightToLeft) == u"ok"_s,
                     qPrintable(name + u": "_s + inkSide(image, area, rightToLeft)));
        }
    }
}

QTEST_MAIN(TestScripts)
#include "tst_scripts.moc"
