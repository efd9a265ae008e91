/*
 * Builds a focusable card of an icon and two stacked lines, and turns a click or a key press into
 * one signal. The first line says which figures are on screen, the second carries the failure
 * message and is hidden while there is none. The setters compare with what is already shown before
 * changing anything, then keep the accessible texts in step with the visible ones and ask for a
 * new layout.
 */
#include "ui/views/OfflineBanner.h"

#include "ui/style/AppStyle.h"
#include "ui/style/ShownText.h"
#include "ui/style/Style.h"
#include "ui/style/StyledLabel.h"
#include "ui/style/SymbolView.h"
#include "ui/style/TextDirection.h"
#include "ui/views/CardBackground.h"
#include "ui/views/LayoutHeight.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int bannerPadding = 10;
constexpr qreal bannerRadius = 10;
constexpr int iconGap = 6; // between the icon and the text
constexpr int lineGap = 2; // between the text and the message

// The message as a sentence of its own, so that what follows is not read
// as a part of it.
QString sentence(const QString &text)
{
    // "Connection refused" becomes "Connection refused.", while "Try again!" keeps its own ending.
    // Blank text comes back empty, without a lone full stop.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || u".!?…"_s.contains(trimmed.back()))
        return trimmed;
    return trimmed + u'.';
}

} // namespace

// One line of text, elided at the end to the width it is given; it never asks
// for more width than it has.
class OfflineBanner::ElidedLabel : public StyledLabel
{
public:
    using StyledLabel::StyledLabel;

    // A width of zero keeps a long message from widening the banner; the label takes whatever the
    // column gives it.
    QSize sizeHint() const override { return {0, fontMetrics().height()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        const QRect r = contentsRect();
        // The text is cut only while painting, so text() still returns the whole message, which
        // setMessage() compares against.
        TextDirection::draw(&painter, r, Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
    }
};

OfflineBanner::OfflineBanner(std::optional<QString> message, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"offlineBanner"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(bannerPadding, bannerPadding, bannerPadding, bannerPadding);
    row->setSpacing(iconGap);

    auto *icon = new SymbolView(u"wifi.slash"_s, TextStyle::caption, Foreground::primary, this);
    icon->setObjectName(u"offlineBannerIcon"_s);
    row->addWidget(icon, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(lineGap);
    m_text = new StyledLabel(text(), TextStyle::caption, this);
    m_text->setObjectName(u"offlineBannerText"_s);
    column->addWidget(m_text);
    m_message = new ElidedLabel(QString(), TextStyle::caption, QFont::Normal, Foreground::secondary, this);
    m_message->setObjectName(u"offlineBannerMessage"_s);
    // Ignored lets the layout stretch the label over the column although its hint is zero wide;
    // Fixed holds it to one line's height.
    m_message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(m_message);
    row->addLayout(column, 1);

    setAccessibleName(text());
    setFocusPolicy(Qt::StrongFocus);
    setProperty(AppStyle::focusRadiusProperty, bannerRadius);
    setCursor(Qt::PointingHandCursor);
    // Needed even without a message: the label is still empty then, but the accessible description
    // is not set yet, so the call does not return early. It hides the second line and sets the
    // description.
    setMessage(message);

    // Maximum keeps the banner from being stretched beyond its hinted height, while height for
    // width lets the first line wrap in a narrow window.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString OfflineBanner::text()
{
    return tr("Offline — showing sample data. Start the backend to sync.");
}

QString OfflineBanner::receivedWhen(const QDateTime &receivedAt)
{
    // The day's name within the last week, as people say it; the date beyond.
    const QDateTime local = receivedAt.toLocalTime();
    const QLocale locale;
    // Counts calendar days in local time, not spans of 24 hours: figures from 23:50 yesterday are
    // one day old at 00:10.
    const qint64 daysAgo = local.date().daysTo(QDate::currentDate());
    const QString time = locale.toString(local.time(), QLocale::ShortFormat);
    // Six days back is the furthest a day's name is unambiguous, since seven days back has the
    // same name as today. A time in the future gives a negative count and is shown by its date.
    if (daysAgo >= 0 && daysAgo < 7)
        return locale.dayName(local.date().dayOfWeek()) + u' ' + time;
    return locale.toString(local.date(), QLocale::ShortFormat) + u' ' + time;
}

QString OfflineBanner::text(const QDateTime &receivedAt)
{
    return tr("Offline — showing the figures of %1").arg(receivedWhen(receivedAt));
}

void OfflineBanner::setFiguresReceived(const std::optional<QDateTime> &receivedAt)
{
    const QString shown = textFor(receivedAt);
    if (m_text->text() == shown)
        return;
    m_text->setText(shown);
    setAccessibleName(shown);
    updateGeometry();
}

void OfflineBanner::setMessage(const std::optional<QString> &message)
{
    const QString full = shownText(message.value_or(QString()));
    const QString opens = tr("Opens the settings, where the backend address is.");
    // The hint comes last, after the failure: "Connection refused. Opens the settings, …". Without
    // a message it stands alone.
    const QString description = full.isEmpty() ? opens : sentence(full) + u' ' + opens;
    // The same message again changes nothing: a description set again is a
    // change assistive technology hears.
    if (full == m_message->text() && description == accessibleDescription())
        return;
    m_message->setText(full);
    // A hidden label drops out of the column along with its gap, so the banner shrinks to a single
    // line.
    m_message->setVisible(!full.isEmpty());
    m_message->setToolTip(full);
    // Set on the banner too, so that the whole message appears wherever the pointer rests on it,
    // not just over the cut line.
    setToolTip(full);
    setAccessibleDescription(description);
    updateGeometry();
}

int OfflineBanner::heightForWidth(int width) const
{
    return layoutHeightForWidth(this, width);
}

void OfflineBanner::paintEvent(QPaintEvent *)
{
    paintCardBackground(this, bannerRadius, Style::withOpacity(Style::yellow(), 0.18));
    if (hasFocus())
        AppStyle::drawFocusFrame(this);
}

void OfflineBanner::mouseReleaseEvent(QMouseEvent *event)
{
    // Acts on release and only inside the banner, so a press can be called off by dragging away
    // before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
    else
        QWidget::mouseReleaseEvent(event);
}

void OfflineBanner::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        activate();
        break;
    default:
        // The base class ignores the key, which lets it travel on to the parent widget.
        QWidget::keyPressEvent(event);
    }
}
