/*
 * Keeps the whole value as the label's text and cuts it only on reading: shown() elides it to the
 * present contents width, which both paintEvent and isElided go by, so a widened label shows more
 * without being set again.
 */
#include "ui/views/ElidedValueLabel.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

using namespace Qt::StringLiterals;

ElidedValueLabel::ElidedValueLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ElidedValueLabel::setValue(const QString &text)
{
    if (text == this->text())
        return;
    setText(text);
    setToolTip(text);
    setAccessibleName(text);
    updateGeometry();
}

bool ElidedValueLabel::isElided() const
{
    return shown() != text();
}

QSize ElidedValueLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(text()) + m.left() + m.right(),
                 fontMetrics().height() + m.top() + m.bottom());
}

QSize ElidedValueLabel::minimumSizeHint() const
{
    // Room for a few letters and the ellipsis.
    const QMargins m = contentsMargins();
    const int least = fontMetrics().horizontalAdvance(u"MMMM…"_s);
    // A value narrower than the sample asks only for its own width. The margins come off before
    // the comparison and go back on after it.
    return QSize(std::min(least, sizeHint().width() - m.left() - m.right()) + m.left() + m.right(),
                 sizeHint().height());
}

QString ElidedValueLabel::shown() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ElidedValueLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    // Turns a leading alignment into a right one when the layout runs right to left.
    const int flags = QStyle::visualAlignment(layoutDirection(), alignment()) | Qt::TextSingleLine;
    style()->drawItemText(&painter, area, flags, palette(), isEnabled(), shown(), foregroundRole());
}
