/*
 * Checks icons, text styles, foreground levels and the application style by what they yield:
 * rendered pixels, point sizes and palette colours. The icon tests render pixmaps and judge them
 * with the two pixel helpers below. The widget tests install the style, wait until their window is
 * active, then grab the widget and count coloured pixels without and with the focus. The
 * application's palette and the store of drawings outlive a single test, so tests that depend on
 * them read a starting value first or use sizes of their own.
 */
#include "ui/style/Accent.h"
#include "ui/style/AppStyle.h"
#include "ui/style/Icons.h"
#include "ui/style/Style.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Whether every opaque pixel has the colour `tint`.
bool tintedWith(const QPixmap &pixmap, const QColor &tint)
{
    // Only fully opaque pixels are judged, because the colour of a partly covered edge pixel may
    // have been rounded when it was stored premultiplied by its alpha.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255 && QColor(image.pixel(x, y)).rgb() != tint.rgb())
                return false;
    // A pixmap without a single opaque pixel also ends here, so an empty drawing passes; callers
    // check inked() first.
    return true;
}

// Pixels that are not transparent.
int inked(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return count;
}

} // namespace

class TestStyle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void iconsAreTintedDrawings_data();
    void iconsAreTintedDrawings();
    void unknownIconDrawsNothing();
    void keptDrawingsAreTheOnesAskedFor_data();
    void keptDrawingsAreTheOnesAskedFor();
    void textStylesFollowTheApplicationFont();
    void foregroundLevelsFollowThePalette();
    void stockWidgetsShowTheAccentRing_data();
    void stockWidgetsShowTheAccentRing();
    void prominentButtonIsAccentWithAWhiteRing();
    void paletteTurnsDarkAndBack();
};

void TestStyle::iconsAreTintedDrawings_data()
{
    QTest::addColumn<QString>("name");
    // Each name is also the label of its row, so a failure tells which icon it was.
    for (const char *name : {"square.grid.2x2", "shippingbox", "square.stack.3d.up", "indianrupeesign.circle",
                             "building.2", "gearshape", "wifi.slash", "arrow.down.circle.fill", "arrow.clockwise"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestStyle::iconsAreTintedDrawings()
{
    QFETCH(QString, name);
    QVERIFY(Icons::has(name));

    const QColor tint = Style::accent();
    // At a ratio of 2.0 the 32 by 32 drawing has 64 by 64 device pixels; the size compared next is
    // divided by the ratio and is 32 by 32 again.
    const QPixmap pixmap = Icons::pixmap(name, QSize(32, 32), tint, 2.0);
    QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(32, 32));
    // 40 of 4096 pixels is about one in a hundred: enough to tell a drawing from a blank pixmap
    // without fixing its shape.
    QVERIFY(inked(pixmap) > 40);
    // Every drawn pixel has the tint's colour; only coverage varies.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    // The same rule as tintedWith(), written out so that a failure prints both colours.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 255)
                QCOMPARE(c.rgb(), tint.rgb());
        }
    }

    // Here the colour comes from a palette instead of a tint. White ink still counts, since
    // inked() looks at alpha alone.
    QPalette palette;
    palette.setColor(QPalette::WindowText, Qt::white);
    const QIcon icon = Icons::icon(name, palette);
    QVERIFY(!icon.isNull());
    QVERIFY(inked(icon.pixmap(QSize(20, 20))) > 0);
}

void TestStyle::unknownIconDrawsNothing()
{
    QVERIFY(!Icons::has(u"no.such.icon"_s));
    QVERIFY(!Icons::has(QString()));
    // An unknown name gives a null icon but, below, a pixmap of the full size asked for, wholly
    // transparent, so it takes the same room as a real drawing.
    QVERIFY(Icons::icon(u"no.such.icon"_s, QPalette()).isNull());
    const QPixmap pixmap = Icons::pixmap(u"no.such.icon"_s, QSize(16, 16), Qt::black);
    QCOMPARE(pixmap.size(), QSize(16, 16));
    QCOMPARE(inked(pixmap), 0);
    // Also when it was prepared ahead.
    Icons::prepare({u"no.such.icon"_s}, QSize(20, 20), Qt::black);
    // Size and colour repeat those of the prepare() call and the ratio is left out in both, so
    // this asks for the very drawing that was prepared.
    QCOMPARE(inked(Icons::pixmap(u"no.such.icon"_s, QSize(20, 20), Qt::black)), 0);
}

void TestStyle::keptDrawingsAreTheOnesAskedFor_data()
{
    QTest::addColumn<bool>("prepared");
    QTest::newRow("drawn when asked") << false;
    QTest::newRow("prepared on the thread pool") << true;
}

void TestStyle::keptDrawingsAreTheOnesAskedFor()
{
    QFETCH(bool, prepared);
    // A size no other test uses, so that the drawings are new to the store.
    const int side = prepared ? 23 : 21;
    const QStringList names{u"gearshape"_s, u"wifi.slash"_s};
    struct Ask
    {
        QSize size;
        QColor colour;
        qreal ratio;
    };
    // Against the first entry, the second changes only the colour, the third only the ratio and
    // the fourth only the size, so a store that ignored one of them would hand out a wrong pixmap.
    // The rows don't meet either: one uses sides 21 and 25, the other 23 and 27.
    const QList<Ask> asks{{QSize(side, side), Qt::red, 1.0},
                          {QSize(side, side), Qt::blue, 1.0},
                          {QSize(side, side), Qt::red, 2.0},
                          {QSize(side + 4, side + 4), Qt::red, 1.0}};
    // Nothing waits for the preparing to finish, so pixmap() has to give the right drawing however
    // far it has come.
    if (prepared) {
        for (const Ask &ask : asks)
            Icons::prepare(names, ask.size, ask.colour, ask.ratio);
    }
    // Asked twice each, the second time from the store: every drawing has
    // its own icon, size, pixel ratio and tint, never another's.
    for (int round = 0; round < 2; ++round) {
        for (const Ask &ask : asks) {
            const QPixmap gear = Icons::pixmap(names[0], ask.size, ask.colour, ask.ratio);
            const QPixmap wifi = Icons::pixmap(names[1], ask.size, ask.colour, ask.ratio);
            for (const QPixmap &pixmap : {gear, wifi}) {
                // size() counts device pixels: a side of 21 at ratio 2.0 gives 42.
                QCOMPARE(pixmap.size(), ask.size * ask.ratio);
                QCOMPARE(pixmap.devicePixelRatio(), ask.ratio);
                // Must come before the tint check, which an empty pixmap would pass.
                QVERIFY(inked(pixmap) > 20);
                QVERIFY(tintedWith(pixmap, ask.colour));
            }
            // Two names with the same size, colour and ratio: only the name can keep these two
            // apart.
            QVERIFY(gear.toImage() != wifi.toImage());
        }
    }
}

void TestStyle::textStylesFollowTheApplicationFont()
{
    // A copy with a fixed size, so the expected values don't hang on the desktop's font and the
    // application's font stays as it is.
    QFont base = QApplication::font();
    base.setPointSizeF(10);
    const qreal title = Style::font(TextStyle::largeTitle, base).pointSizeF();
    const qreal body = Style::font(TextStyle::body, base).pointSizeF();
    const qreal caption = Style::font(TextStyle::caption2, base).pointSizeF();
    QCOMPARE(body, 10.0);
    QVERIFY(title > body && body > caption);
    QCOMPARE(Style::font(TextStyle::headline, base).weight(), QFont::DemiBold);

    // A larger system font makes every style larger.
    base.setPointSizeF(16);
    // Compared with the sizes taken at a base of 10 points above.
    QVERIFY(Style::font(TextStyle::caption2, base).pointSizeF() > caption);
    QVERIFY(Style::font(TextStyle::largeTitle, base).pointSizeF() > title);

    // Captions never shrink below legibility, nor above the body text.
    base.setPointSizeF(6);
    // A floor of 7.5 points alone would make the caption larger than a 6 point body, so here the
    // body size wins; at 8 points the floor of 7.5 holds.
    QCOMPARE(Style::font(TextStyle::caption2, base).pointSizeF(), 6.0);
    base.setPointSizeF(8);
    QVERIFY(Style::font(TextStyle::caption2, base).pointSizeF() >= 7.5);
}

void TestStyle::foregroundLevelsFollowThePalette()
{
    for (const QPalette &palette : {QPalette(Qt::white), Style::darkPalette()}) {
        const QColor text = palette.color(QPalette::WindowText);
        const QColor levels[] = {Style::primary(palette), Style::secondary(palette), Style::tertiary(palette),
                                 Style::quaternary(palette)};
        for (int i = 0; i < 4; ++i) {
            // rgb() leaves the alpha out, so this compares the colour alone; the levels differ
            // only in opacity, each fainter than the one before it.
            QCOMPARE(levels[i].rgb(), text.rgb());
            if (i > 0)
                QVERIFY(levels[i].alphaF() < levels[i - 1].alphaF());
        }
    }
    // applyAccent() changes the palette it is given, so the test needs no application palette and
    // leaves none changed.
    QPalette tinted;
    Style::applyAccent(tinted);
    QCOMPARE(Style::accent(), QColor(244, 81, 30));
    QCOMPARE(Theme::accent(), Style::accent());
    QCOMPARE(tinted.color(QPalette::Highlight), Style::accent());
    QCOMPARE(tinted.color(QPalette::Link), Style::accent());
}

Q_DECLARE_METATYPE(std::function<QWidget *()>)

void TestStyle::stockWidgetsShowTheAccentRing_data()
{
    // The column holds a factory instead of a widget, so each row's widget is made, owned and
    // destroyed within its own run of the test.
    QTest::addColumn<std::function<QWidget *()>>("make");
    QTest::newRow("check box") << std::function<QWidget *()>([] { return new QCheckBox(u"Refresh automatically"_s); });
    QTest::newRow("radio button") << std::function<QWidget *()>([] { return new QRadioButton(u"Every hour"_s); });
    QTest::newRow("tool button") << std::function<QWidget *()>([] {
        auto *button = new QToolButton;
        button->setText(u"Refresh"_s);
        button->setFocusPolicy(Qt::StrongFocus);
        return button;
    });
}

// Widgets the application does not draw itself mark the keyboard's place
// with the same accent ring as its own cards and rows, and nothing of the
// accent shows without the focus.
void TestStyle::stockWidgetsShowTheAccentRing()
{
    QFETCH(std::function<QWidget *()>, make);
    AppStyle::install();
    const std::unique_ptr<QWidget> widget(make());
    widget->resize(widget->sizeHint() + QSize(8, 8));
    widget->show();
    QApplication::setActiveWindow(widget.get());
    // A widget has the focus only while its window is active, so this wait has to come before the
    // focus is moved and counted.
    QVERIFY(QTest::qWaitForWindowActive(widget.get()));
    // Counts exact matches only; pixels where the accent is blended with what lies beneath are
    // left out.
    const auto accentPixels = [&] {
        const QImage image = widget->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += QColor(image.pixel(x, y)).rgb() == Style::accent().rgb() ? 1 : 0;
        return count;
    };
    // The window's only widget may have received the focus on activation, which would show the
    // ring too early.
    widget->clearFocus();
    QCOMPARE(accentPixels(), 0);
    // The reason tells the widget that the keyboard brought the focus, which is the case the ring
    // is for.
    widget->setFocus(Qt::TabFocusReason);
    QVERIFY(widget->hasFocus());
    QVERIFY2(accentPixels() > 20, qPrintable(QString::number(accentPixels())));
}

// The button a view leads to is filled with the accent; where the keys are,
// its ring is white, which the accent would not show on it.
void TestStyle::prominentButtonIsAccentWithAWhiteRing()
{
    AppStyle::install();
    QPushButton button(u"Download"_s);
    // Set before the size hint is read and the button is shown, so that both can take it into
    // account.
    button.setProperty(AppStyle::prominentProperty, true);
    button.resize(button.sizeHint() + QSize(16, 8));
    button.show();
    QApplication::setActiveWindow(&button);
    QVERIFY(QTest::qWaitForWindowActive(&button));
    // Of the accent's hue (lighter under the pointer, darker pressed), or white.
    const auto count = [&](bool white) {
        const QImage image = button.grab().toImage();
        int found = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // The accent's hue is 14, so hues 9 to 19 count. Its saturation is about 223, and
                // the limit of 150 drops pale blends: halfway to white it is only about 107. White
                // and greys have the hue -1 and fall outside.
                found += white ? pixel.rgb() == QColor(Qt::white).rgb()
                               : std::abs(pixel.hsvHue() - Style::accent().hsvHue()) < 6 && pixel.hsvSaturation() > 150;
            }
        }
        return found;
    };
    button.clearFocus();
    const int accent = count(false);
    // White that is there without the focus, so that only the growth is measured below.
    const int white = count(true);
    QVERIFY2(accent > button.width() * button.height() / 2, qPrintable(QString::number(accent)));
    button.setFocus(Qt::TabFocusReason);
    QVERIFY(button.hasFocus());
    // Lines one pixel thick along the top and bottom make about two widths; the ring has to add
    // more than that.
    QVERIFY2(count(true) > white + 2 * button.width(), qPrintable(QString::number(count(true) - white)));
}

// The desktop's preference turns the whole application dark and back to the
// desktop's own palette, the accent kept both ways.
void TestStyle::paletteTurnsDarkAndBack()
{
    AppStyle *style = AppStyle::install();
    // Has to be read before the switch, and expects the application not to be dark yet; otherwise
    // the last comparison would be made with the dark colour.
    const QColor light = QApplication::palette().color(QPalette::Window);
    style->setDark(true);
    QCOMPARE(QApplication::palette().color(QPalette::Window), Style::darkPalette().color(QPalette::Window));
    QCOMPARE(QApplication::palette().color(QPalette::Highlight), Style::accent());
    style->setDark(false);
    QCOMPARE(QApplication::palette().color(QPalette::Window), light);
    QCOMPARE(QApplication::palette().color(QPalette::Highlight), Style::accent());
}

// Pixmaps and widgets need a full QApplication, which this main creates.
QTEST_MAIN(TestStyle)
#include "tst_style.moc"
