/*
 * Checks the display widgets (metric cards, feed rows and the two banners) one at a time, each
 * built from values made in the test itself. Results are read in two ways: through child widgets
 * found by object name, or from the pixels of a widget painted into an image. Feed rows use both
 * FeedRowPainter, which computes a layout without any widget, and a painted FeedRow of the same
 * width, so a rectangle of the layout points at pixels of the image. Where size matters, a widget
 * is given a width and takes its height from heightForWidth.
 */
#include "ui/style/ShownText.h"
#include "ui/style/Style.h"
#include "ui/style/StyledLabel.h"
#include "ui/style/TextBlock.h"
#include "ui/views/FeedRow.h"
#include "ui/views/FeedRowPainter.h"
#include "ui/views/MetricCard.h"
#include "ui/views/OfflineBanner.h"
#include "ui/views/UpdateBanner.h"

#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The widget needs its size before the call, since the image takes it over.
QImage render(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // DrawChildren alone leaves out the window background, so what the widget doesn't paint stays
    // white. The pixel checks below count on that white.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The row gets exactly the height it asks for at this width, so nothing is cut for lack of room.
// Tests that compare with a layout must use the same width for both.
QImage renderRow(const FeedItem &item, int width = 420)
{
    FeedRow row(item);
    row.resize(width, row.heightForWidth(width));
    return render(row);
}

// Gives "word0 word1 word2" for 3. Single spaces between the words matter:
// feedRowCutsSubtitleNotTitle joins wrapped lines with one space and expects the same text back.
QString longText(int words)
{
    QStringList parts;
    for (int i = 0; i < words; ++i)
        parts << u"word%1"_s.arg(i);
    return parts.join(u' ');
}

// Only the optional parts vary; the title and subtitle are short enough to leave the trailing edge
// of a 420-wide row free.
FeedItem item(std::optional<QString> meta, std::optional<QString> badge, std::optional<bool> unread)
{
    return FeedItem{u"i1"_s, u"Orders"_s, u"SO-1188"_s, u"Acme Corp \u00B7 Rs 84,000"_s, meta, badge, unread};
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in _data supplies the
// rows for the slot of the same name without that ending.
class TestComponents : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void metricCardTexts_data();
    void metricCardTexts();
    void metricCardWithoutDetailIsShorter();
    void metricCardShowsEveryTextWhole_data();
    void metricCardShowsEveryTextWhole();

    void feedRowUnread_data();
    void feedRowUnread();
    void feedRowAbsentUnreadDrawsLikeFalse();
    void feedRowTrailing_data();
    void feedRowTrailing();
    void feedRowCutsSubtitleNotTitle();
    void feedRowFitsAFixedHeight();

    void offlineBannerText();
    void offlineBannerReason();
    void updateBannerTexts();
    void updateBannerDownload_data();
    void updateBannerDownload();
};

void TestComponents::metricCardTexts_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expectedLabel");
    QTest::addColumn<std::optional<QString>>("detail");

    QTest::newRow("capitals, detail keeps its case") << u"Low stock"_s << u"LOW STOCK"_s << std::optional(u"items"_s);
    QTest::newRow("no detail") << u"Orders"_s << u"ORDERS"_s << std::optional<QString>();
    // One letter becomes two here, so the six characters of the label turn into seven; mapping
    // letter by letter would fail.
    QTest::newRow("full case mapping") << u"stra\u00DFe"_s << u"STRASSE"_s << std::optional<QString>();
    QTest::newRow("dotted i is not Turkish") << u"istanbul"_s << u"ISTANBUL"_s << std::optional<QString>();
}

void TestComponents::metricCardTexts()
{
    QFETCH(QString, label);
    QFETCH(QString, expectedLabel);
    QFETCH(std::optional<QString>, detail);

    MetricCard card(Metric{u"m"_s, label, u"Rs 4.2L"_s, detail});
    QCOMPARE(card.findChild<QLabel *>(u"metricLabel"_s)->text(), expectedLabel);
    QCOMPARE(card.findChild<QLabel *>(u"metricValue"_s)->text(), u"Rs 4.2L"_s);
    auto *detailLabel = card.findChild<QLabel *>(u"metricDetail"_s);
    // The child must be absent, not just empty, when there is no detail. A failed QCOMPARE leaves
    // the function, so the label is never null where its text is read below.
    QCOMPARE(detailLabel != nullptr, detail.has_value());
    if (detail)
        QCOMPARE(detailLabel->text(), *detail);
}

void TestComponents::metricCardWithoutDetailIsShorter()
{
    MetricCard twoLines(Metric{u"a"_s, u"Orders"_s, u"27"_s, std::nullopt});
    MetricCard threeLines(Metric{u"b"_s, u"Orders"_s, u"27"_s, u"open"_s});
    // Both cards are measured at the same width and share label and value, so the extra detail
    // line alone makes the difference.
    QVERIFY(twoLines.heightForWidth(200) < threeLines.heightForWidth(200));
    // An empty detail is still a line.
    MetricCard emptyDetail(Metric{u"c"_s, u"Orders"_s, u"27"_s, u""_s});
    QVERIFY(emptyDetail.findChild<QLabel *>(u"metricDetail"_s));
}

void TestComponents::feedRowUnread_data()
{
    QTest::addColumn<std::optional<bool>>("unread");
    QTest::addColumn<bool>("accentDot");

    QTest::newRow("unread") << std::optional(true) << true;
    QTest::newRow("read") << std::optional(false) << false;
    QTest::newRow("absent") << std::optional<bool>() << false;
}

void TestComponents::feedRowUnread()
{
    QFETCH(std::optional<bool>, unread);
    QFETCH(bool, accentDot);

    const FeedItem entry = item(u"Open"_s, u"Open"_s, unread);
    // 420 is also the default width of renderRow, so the dot's centre in this layout is the pixel
    // to sample in the image below.
    const FeedRowPainter::Layout layout = FeedRowPainter::layout(entry, 420, QPalette());
    QCOMPARE(layout.titleFont.weight(), accentDot ? QFont::DemiBold : QFont::Normal);

    const QImage image = renderRow(entry);
    const QColor dot = image.pixelColor(layout.dot.center().toPoint());
    if (accentDot) {
        QCOMPARE(dot, Style::accent());
    } else {
        // The secondary colour at 0.35 over white: a light grey, never the accent.
        QVERIFY(dot != Style::accent());
        // The upper bound rules out pure white, which would mean that no dot was painted at all.
        QVERIFY(dot.lightness() > 150 && dot.lightness() < 255);
        // Red and blue nearly equal means a grey without a tint.
        QVERIFY(qAbs(dot.red() - dot.blue()) < 8);
    }
}

void TestComponents::feedRowAbsentUnreadDrawsLikeFalse()
{
    QCOMPARE(renderRow(item(u"Jun 28"_s, u"Credit"_s, std::nullopt)), renderRow(item(u"Jun 28"_s, u"Credit"_s, false)));
    // Without this check the comparison above would also pass if rows ignored the flag altogether.
    QVERIFY(renderRow(item(u"Jun 28"_s, u"Credit"_s, true)) != renderRow(item(u"Jun 28"_s, u"Credit"_s, false)));
}

void TestComponents::feedRowTrailing_data()
{
    QTest::addColumn<std::optional<QString>>("meta");
    QTest::addColumn<std::optional<QString>>("badge");

    QTest::newRow("meta and badge") << std::optional(u"Open"_s) << std::optional(u"New"_s);
    QTest::newRow("meta only") << std::optional(u"Open"_s) << std::optional<QString>();
    QTest::newRow("badge only") << std::optional<QString>() << std::optional(u"New"_s);
    QTest::newRow("neither") << std::optional<QString>() << std::optional<QString>();
    // An empty text counts as present: the test expects a rectangle for it, unlike for an absent
    // one.
    QTest::newRow("empty meta") << std::optional(u""_s) << std::optional<QString>();
    QTest::newRow("empty badge") << std::optional<QString>() << std::optional(u""_s);
    // Drawn on one line, so measured on one line: nothing is cut at its start.
    QTest::newRow("line breaks") << std::optional(u"Due\n12 May\r\n2026"_s) << std::optional(u"Two\nlines"_s);
}

void TestComponents::feedRowTrailing()
{
    QFETCH(std::optional<QString>, meta);
    QFETCH(std::optional<QString>, badge);

    constexpr int width = 420;
    const FeedItem entry = item(meta, badge, false);
    const FeedRowPainter::Layout layout = FeedRowPainter::layout(entry, width, QPalette());
    QCOMPARE(layout.metaRect.has_value(), meta.has_value());
    QCOMPARE(layout.badgeRect.has_value(), badge.has_value());

    const QImage image = renderRow(entry, width);
    if (layout.badgeRect) {
        // The capsule sits at the trailing edge and is drawn even around no text.
        QVERIFY(qAbs(layout.badgeRect->right() - width) < 1);
        // Even an empty badge keeps its padding on both sides, which is the least width a capsule
        // can have.
        QVERIFY(layout.badgeRect->width() >= 2 * FeedRowPainter::badgePaddingX);
        // Sampled 3 pixels in from the left end at mid-height, to hit the fill near the edge
        // instead of the text in the middle.
        const QColor fill = image.pixelColor(
            QPoint(int(layout.badgeRect->left()) + 3, int(layout.badgeRect->center().y())));
        // On the white background red equals blue, so a capsule that was not painted fails here.
        QVERIFY2(fill.red() > fill.blue() + 10, qPrintable(fill.name()));
    }
    if (layout.metaRect) {
        QVERIFY(qAbs(layout.metaRect->right() - width) < 1);
        // As drawn on one line, the text fits its place.
        QString drawn = layout.metaText;
        // Each character is replaced by one space, so "\r\n" becomes two: the row with line breaks
        // is measured as "Due 12 May  2026". Half a pixel is allowed for rounding.
        drawn.replace(u'\r', u' ').replace(u'\n', u' ');
        const QFontMetricsF metrics(Style::font(TextStyle::caption2));
        QVERIFY(layout.metaRect->width() >= metrics.horizontalAdvance(drawn) - 0.5);
    }
    if (!meta && !badge) {
        // Nothing at the trailing edge: the text column takes the whole row.
        QVERIFY(qAbs(layout.titleRect.right() - width) < 1);
        // Scans one column of pixels, x = 418, over the full height of the row. The title and
        // subtitle are too short to reach it, so any colour there would be a leftover badge or
        // meta.
        for (int y = 0; y < image.height(); ++y)
            QCOMPARE(image.pixelColor(width - 2, y), QColor(Qt::white));
    }
}

void TestComponents::feedRowCutsSubtitleNotTitle()
{
    FeedItem entry = item(std::nullopt, std::nullopt, false);
    entry.title = longText(60);
    entry.subtitle = longText(80);
    // No height is passed, so the layout may grow: the title takes as many lines as it needs while
    // the subtitle stops at its fixed number of lines, the last one ending in an ellipsis.
    const FeedRowPainter::Layout layout = FeedRowPainter::layout(entry, 300, QPalette());

    QCOMPARE(layout.subtitleLines.size(), FeedRowPainter::subtitleLines);
    QVERIFY(layout.subtitleLines.last().endsWith(QChar(0x2026)));

    QVERIFY(layout.titleLines.size() > 2);
    // Joining the lines gives back the whole title only if no word was dropped or shortened.
    QCOMPARE(layout.titleLines.join(u' '), entry.title);
    QVERIFY(FeedRowPainter::heightForWidth(entry, 300) > FeedRowPainter::typicalHeight());
}

void TestComponents::feedRowFitsAFixedHeight()
{
    // A list with uniform rows hands a fixed height: the title is cut to fit.
    FeedItem entry = item(u"Open"_s, u"Open"_s, true);
    entry.title = longText(60);
    const int height = FeedRowPainter::typicalHeight();
    // The fourth argument fixes the height. Now the title gives way too: 60 words shrink to one
    // line with an ellipsis, and the checks below make sure that title, subtitle and badge stay
    // inside the given height.
    const FeedRowPainter::Layout layout = FeedRowPainter::layout(entry, 300, QPalette(), height);

    QCOMPARE(layout.height, qreal(height));
    QCOMPARE(layout.titleLines.size(), 1);
    QVERIFY(layout.titleLines.first().endsWith(QChar(0x2026)));
    QVERIFY(layout.titleRect.top() >= 0);
    QVERIFY(layout.subtitleRect.bottom() <= height);
    QVERIFY(layout.badgeRect->bottom() <= height);
}

void TestComponents::offlineBannerText()
{
    OfflineBanner banner;
    QCOMPARE(banner.findChild<QLabel *>(u"offlineBannerText"_s)->text(),
             u"Offline \u2014 showing sample data. Start the backend to sync."_s);
}

// The reason sits under the fixed text on one line; the whole of it is in the
// tooltip and the accessible description. Without one there is no second line.
void TestComponents::offlineBannerReason()
{
    // Far longer than a 400-wide banner can show on one line, so the label has to cut it and the
    // full text must be found elsewhere.
    const QString reason = u"Host 127.0.0.1 refused the connection while the client tried to load "_s + longText(30);
    OfflineBanner banner(reason);
    banner.resize(400, banner.heightForWidth(400));
    banner.show();
    // isVisible is true only when the parents are shown as well, so the banner must be on screen
    // before its label is checked.
    QVERIFY(QTest::qWaitForWindowExposed(&banner));
    auto *message = banner.findChild<QLabel *>(u"offlineBannerMessage"_s);
    QVERIFY(message->isVisible());
    // Exactly one line of the font: a wrapped message would be taller.
    QCOMPARE(message->height(), message->fontMetrics().height());
    QVERIFY(message->geometry().right() < banner.width());
    QCOMPARE(banner.toolTip(), reason);
    QVERIFY(banner.accessibleDescription().startsWith(reason));
    QCOMPARE(banner.accessibleName(), OfflineBanner::text());

    QSignalSpy activated(&banner, &OfflineBanner::activated);
    // Two keys are pressed and one signal is expected: Enter activates the banner, a letter does
    // not.
    QTest::keyClick(&banner, Qt::Key_Enter);
    QTest::keyClick(&banner, Qt::Key_A);
    QCOMPARE(activated.size(), 1);

    // The label is hidden, not deleted, when the message goes, which is why the pointer taken
    // earlier can still be read.
    banner.setMessage(std::nullopt);
    QVERIFY(!message->isVisible());
    QVERIFY(banner.toolTip().isEmpty());
}

// At the width of a card in four columns every text is whole: a figure
// never elided, drawn smaller when too wide and wrapped only below the body
// size; the card grows to fit its lines.
void TestComponents::metricCardShowsEveryTextWhole_data()
{
    QTest::addColumn<QString>("value");
    // How the figure fits: on how many lines, and whether at the title's size.
    QTest::addColumn<int>("valueLines");
    QTest::addColumn<bool>("titleSize");
    QTest::newRow("short figure") << u"Rs 4.2L"_s << 1 << true;
    QTest::newRow("long figure, drawn smaller") << u"Rs 12,34,56,789.00"_s << 1 << false;
    QTest::newRow("too long even at body size") << u"Rs 12,34,56,78,90,12,34,56,789.00"_s << 2 << false;
}

void TestComponents::metricCardShowsEveryTextWhole()
{
    QFETCH(QString, value);
    QFETCH(int, valueLines);
    QFETCH(bool, titleSize);

    constexpr int width = 176; // a 1000-point window, four columns
    MetricCard card(
        Metric{u"m"_s, u"Receivables outstanding this quarter"_s, value, u"across every open invoice of the branch"_s});
    card.resize(width, card.heightForWidth(width));
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));

    const QList<QWidget *> lines{card.findChild<QWidget *>(u"metricLabel"_s),
                                 card.findChild<QWidget *>(u"metricValue"_s),
                                 card.findChild<QWidget *>(u"metricDetail"_s)};
    for (QWidget *line : lines) {
        QVERIFY(card.rect().contains(line->geometry()));
        // A line lower than the height it wants at its own width would show its text cut off.
        QVERIFY2(line->height() >= line->heightForWidth(line->width()), qPrintable(line->objectName()));
    }
    QWidget *valueLine = lines[1];
    const int titleLine = QFontMetrics(Style::font(TextStyle::title2, QFont::DemiBold)).height();
    const int bodyLine = QFontMetrics(Style::font(TextStyle::body, QFont::DemiBold)).height();
    const int height = valueLine->heightForWidth(valueLine->width());
    // A short figure must be exactly one line at title size. A smaller one lies between one body
    // line and one title line. With two lines only the lower bound holds, at least twice the body
    // line, as two lines may well be taller than one title line.
    if (titleSize)
        QCOMPARE(height, valueLines * titleLine);
    else
        QVERIFY(height >= valueLines * bodyLine && (valueLines > 1 || height < titleLine));
    // Labels and details wrap at words and the card grows with them.
    QVERIFY(lines[0]->height() > QFontMetrics(lines[0]->font()).height());
}

void TestComponents::updateBannerTexts()
{
    const AppUpdate noNotes{u"2.0.0"_s, QString(), QUrl(u"https://example.com/app.tar.gz"_s), std::nullopt};
    UpdateBanner plain(noNotes, [](const QUrl &) {});
    QCOMPARE(plain.findChild<QLabel *>(u"updateBannerTitle"_s)->text(), u"Update available \u2014 v2.0.0"_s);
    // Without notes the label is not created at all, so no empty line is left in the banner.
    QVERIFY(!plain.findChild<QLabel *>(u"updateBannerNotes"_s));
    QVERIFY(plain.findChild<QPushButton *>(u"downloadButton"_s));

    AppUpdate withNotes = noNotes;
    withNotes.notes = longText(200);
    UpdateBanner banner(withNotes, [](const QUrl &) {});
    banner.resize(500, banner.heightForWidth(500));
    auto *notes = banner.findChild<StyledLabel *>(u"updateBannerNotes"_s);
    QVERIFY(notes);
    // Notes longer than any banner shows are held as their first part.
    QVERIFY(withNotes.notes.size() > shownTextLimit);
    // The label holds the first shownTextLimit characters plus one ellipsis. This needs notes
    // longer than the limit, which the check above guards: should the limit grow past them, add
    // more words.
    QCOMPARE(notes->text(), withNotes.notes.left(shownTextLimit) + QChar(0x2026));
    // Two lines of caption, however long the notes are.
    const int lineHeight = QFontMetrics(notes->font()).lineSpacing();
    // Up to two pixels of slack are allowed; the check after it makes sure that the notes really
    // use the second line.
    QVERIFY(notes->heightForWidth(300) <= 2 * lineHeight + 2);
    QVERIFY(notes->heightForWidth(300) > lineHeight);
}

// The third column is the link the button should open. The direct download wins over the store
// page, and with neither there is no button to press.
void TestComponents::updateBannerDownload_data()
{
    QTest::addColumn<std::optional<QUrl>>("download");
    QTest::addColumn<std::optional<QUrl>>("store");
    QTest::addColumn<std::optional<QUrl>>("opened");

    const QUrl build(u"https://downloads.example.com/orvane-2.0.0.tar.gz"_s);
    const QUrl page(u"https://apps.example.com/search?term=Orvane%20ERP"_s);
    QTest::newRow("both: the build") << std::optional(build) << std::optional(page) << std::optional(build);
    QTest::newRow("store only") << std::optional<QUrl>() << std::optional(page) << std::optional(page);
    QTest::newRow("neither: no button") << std::optional<QUrl>() << std::optional<QUrl>() << std::optional<QUrl>();
}

void TestComponents::updateBannerDownload()
{
    QFETCH(std::optional<QUrl>, download);
    QFETCH(std::optional<QUrl>, store);
    QFETCH(std::optional<QUrl>, opened);

    QList<QUrl> links;
    // The banner opens nothing itself: it passes the link to this function, which records it in
    // place of a browser.
    UpdateBanner banner(AppUpdate{u"2.0.0"_s, u"Fixes"_s, download, store}, [&](const QUrl &url) { links << url; });
    banner.resize(600, banner.heightForWidth(600));
    banner.show();
    auto *button = banner.findChild<QPushButton *>(u"downloadButton"_s);
    QCOMPARE(button != nullptr, opened.has_value());
    if (!button) {
        // Icon and texts still start at the leading edge.
        QVERIFY(banner.findChild<QWidget *>(u"updateBannerIcon"_s)->x() <= 12);
        return;
    }
    QCOMPARE(button->text(), u"Download"_s);
    QTest::mouseClick(button, Qt::LeftButton);
    // The second click shows that the banner stays usable after the first: the same link is handed
    // over again and the banner remains visible.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(links, QList<QUrl>({*opened, *opened}));
    QVERIFY(banner.isVisible());
}

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included here, after
// the class, for the program to link.
QTEST_MAIN(TestComponents)
#include "tst_components.moc"
