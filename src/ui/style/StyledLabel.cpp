/*
 * Draws plain text in a style font and foreground level, with an optional line limit. Without a
 * limit QLabel measures and paints; with one, the size methods and paintEvent all go through
 * TextBlock, so the height asked for matches the lines drawn. restyle() derives font and colours,
 * and changeEvent() runs it again when fonts, palette or parent change.
 */
#include "ui/style/StyledLabel.h"

#include "ui/style/ShownText.h"
#include "ui/style/TextBlock.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

StyledLabel::StyledLabel(const QString &text, TextStyle style, QWidget *parent)
    : StyledLabel(text, style, Style::font(style).weight(), Foreground::primary, parent)
{
}

StyledLabel::StyledLabel(const QString &text, TextStyle style, QFont::Weight weight, Foreground level, QWidget *parent)
    : QLabel(shownText(text), parent)
    , m_style(style)
    , m_weight(weight)
    , m_level(level)
{
    // Plain text keeps anything that looks like markup in the string from being interpreted.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    restyle();
}

void StyledLabel::setText(const QString &text)
{
    // QLabel keeps what shownText returns, so text() gives that and not necessarily the string
    // passed in.
    QLabel::setText(shownText(text));
}

void StyledLabel::setMaximumLines(int lines)
{
    // A negative limit counts as 0, no limit. The size hints depend on the limit, so the layout
    // must ask for them again.
    m_maxLines = std::max(0, lines);
    updateGeometry();
    update();
}

void StyledLabel::restyle()
{
    // setFont and setPalette send change events straight back to changeEvent(); the flag stops
    // them from starting restyle() again.
    m_restyling = true;
    setFont(Style::font(m_style, m_weight));
    // The level is worked out from the parent's palette because this label's own already holds the
    // result of the last restyle, and dimming that again would make it fainter each time.
    const QPalette inherited = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    QPalette p = palette();
    // Labels on a view background draw with Text, elsewhere with WindowText.
    const QColor colour = Style::foreground(m_level, inherited);
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    setPalette(p);
    m_restyling = false;
}

void StyledLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (m_restyling)
        return;
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::ApplicationFontChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::ParentChange:
        restyle();
        break;
    default:
        break;
    }
}

QSize StyledLabel::sizeHint() const
{
    if (m_maxLines == 0)
        return QLabel::sizeHint();
    // Asks for the width of the whole text on one line, with hard breaks read as spaces.
    const TextBlock oneLine = TextBlock::layout(text(), font(), QWIDGETSIZE_MAX, 1);
    return QSize(int(std::ceil(oneLine.widest)), heightForWidth(int(std::ceil(oneLine.widest))));
}

QSize StyledLabel::minimumSizeHint() const
{
    if (m_maxLines == 0)
        return QLabel::minimumSizeHint();
    // About four characters by one line, so a layout may squeeze the label and let the text elide.
    return QSize(fontMetrics().averageCharWidth() * 4, int(std::ceil(QFontMetricsF(font()).lineSpacing())));
}

bool StyledLabel::hasHeightForWidth() const
{
    return true;
}

int StyledLabel::heightForWidth(int width) const
{
    if (m_maxLines == 0)
        return QLabel::heightForWidth(width);
    const QMargins m = contentsMargins();
    return int(std::ceil(TextBlock::layout(text(), font(), width - m.left() - m.right(), m_maxLines).height()))
        + m.top() + m.bottom();
}

void StyledLabel::paintEvent(QPaintEvent *event)
{
    if (m_maxLines == 0) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect r = contentsRect();
    TextBlock::layout(text(), font(), r.width(), m_maxLines).paint(&painter, r.topLeft(), r.width());
}
