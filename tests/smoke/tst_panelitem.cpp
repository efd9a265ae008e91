// What the panel's item says and shows: its tooltip for each state of the
// figures, and its icon with the number of new entries, grey offline.

#include "app/PanelItem.h"

#include <QApplication>
#include <QImage>
#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// How far the colours of an image stray from grey, at most.
int colourfulness(const QImage &image)
{
    int most = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.alpha() < 128)
                continue;
            most = std::max({most, std::abs(colour.red() - colour.green()), std::abs(colour.green() - colour.blue()),
                             std::abs(colour.red() - colour.blue())});
        }
    }
    return most;
}

QImage at(const QIcon &icon, int size)
{
    return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestPanelItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toolTip_data();
    void toolTip();
    void iconCountsAndGreysOffline();
};

void TestPanelItem::toolTip_data()
{
    QTest::addColumn<int>("newCount");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<std::optional<QDateTime>>("updatedAt");
    QTest::addColumn<QString>("expected");

    const QDateTime today(QDate::currentDate(), QTime(10, 42));
    const QString time = QLocale().toString(QTime(10, 42), QLocale::ShortFormat);
    QTest::newRow("before the first load") << 0 << false << std::optional<QDateTime>() << u"Orvane ERP"_s;
    QTest::newRow("nothing new") << 0 << false << std::optional(today) << u"Orvane ERP — updated "_s + time;
    QTest::newRow("one new") << 1 << false << std::optional(today) << u"Orvane ERP — 1 new · updated "_s + time;
    QTest::newRow("three new") << 3 << false << std::optional(today) << u"Orvane ERP — 3 new · updated "_s + time;
    // Offline, what was counted is not said to be up to date.
    QTest::newRow("offline") << 3 << true << std::optional(today) << u"Orvane ERP — offline"_s;
    QTest::newRow("offline before any load") << 0 << true << std::optional<QDateTime>() << u"Orvane ERP — offline"_s;
    // Figures of another day name the day too.
    const QDateTime lastWeek = today.addDays(-10);
    QTest::newRow("loaded days ago") << 0 << false << std::optional(lastWeek)
                                     << u"Orvane ERP — updated "_s
            + QLocale().toString(lastWeek.date(), QLocale::ShortFormat) + u' ' + time;
}

void TestPanelItem::toolTip()
{
    QFETCH(int, newCount);
    QFETCH(bool, offline);
    QFETCH(std::optional<QDateTime>, updatedAt);
    QFETCH(QString, expected);
    QCOMPARE(PanelItem::toolTipText(newCount, offline, updatedAt), expected);
}

// The number is drawn on the icon at every size a panel asks for, so the
// icon sent changes with it; offline it is grey.
void TestPanelItem::iconCountsAndGreysOffline()
{
    QImage drawing(64, 64, QImage::Format_ARGB32);
    drawing.fill(QColor(0x1e, 0x88, 0xe5));
    const QIcon app(QPixmap::fromImage(drawing));

    const QIcon none = PanelItem::drawIcon(app, 0, false);
    const QIcon two = PanelItem::drawIcon(app, 2, false);
    const QIcon many = PanelItem::drawIcon(app, 250, false);
    const QIcon offline = PanelItem::drawIcon(app, 0, true);
    QVERIFY(none.availableSizes().contains(QSize(22, 22)));
    for (const int size : {16, 22, 32, 64}) {
        QCOMPARE(at(none, size).size(), QSize(size, size));
        QVERIFY2(at(none, size) != at(two, size), qPrintable(u"size %1"_s.arg(size)));
        QVERIFY(at(two, size) != at(many, size));
    }
    QVERIFY(colourfulness(at(none, 32)) > 100);
    QVERIFY2(colourfulness(at(offline, 32)) < 40, "the offline icon is not grey");
}

QTEST_MAIN(TestPanelItem)
#include "tst_panelitem.moc"
