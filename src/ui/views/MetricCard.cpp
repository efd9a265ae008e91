#include "ui/views/MetricCard.h"

#include "ui/style/AppStyle.h"
#include "ui/style/ShownText.h"
#include "ui/style/Style.h"
#include "ui/style/StyledLabel.h"
#include "ui/style/TextDirection.h"
#include "ui/views/CardBackground.h"
#include "ui/views/LayoutHeight.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int cardPadding = 14;
constexpr qreal cardRadius = 14;
constexpr int cardSpacing = 6;

// A figure is never elided, since a cut amount reads as another amount. Too
// wide for one line at title size, it is drawn smaller, down to the body
// size; only below that it wraps, at any character, and grows taller.
class MetricValueLabel : public QLabel
{
public:
    MetricValueLabel(const QString &text, QWidget *parent)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setValue(text);
        keepHeightForWidth();
    }

    void setValue(const QString &value)
    {
        const QString shown = shownText(value);
        if (shown == text())
            return;
        setText(shown);
        if (shown != accessibleName())
            setAccessibleName(shown);
        keepHeightForWidth();
    }

    // The font the value is drawn in at a width, and whether it must wrap there.
    std::pair<QFont, bool> fit(int width) const
    {
        QFont font = Style::font(TextStyle::title2, QFont::DemiBold);
        const qreal smallest = Style::font(TextStyle::body).pointSizeF();
        for (qreal size = font.pointSizeF(); size > smallest; size -= 0.5) {
            font.setPointSizeF(size);
            if (QFontMetricsF(font).horizontalAdvance(text()) <= width)
                return {font, false};
        }
        font.setPointSizeF(smallest);
        return {font, QFontMetricsF(font).horizontalAdvance(text()) > width};
    }

    QSize sizeHint() const override
    {
        const QFont font = Style::font(TextStyle::title2, QFont::DemiBold);
        const QFontMetrics metrics(font);
        return QSize(metrics.horizontalAdvance(text()), metrics.height());
    }
    QSize minimumSizeHint() const override
    {
        return QSize(QFontMetrics(Style::font(TextStyle::body)).averageCharWidth() * 2, sizeHint().height());
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const auto [font, wraps] = fit(width);
        const QFontMetrics metrics(font);
        if (!wraps)
            return metrics.height();
        return metrics.boundingRect(QRect(0, 0, std::max(1, width), QWIDGETSIZE_MAX), flags(true), text()).height();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto [font, wraps] = fit(width());
        QPainter painter(this);
        painter.setFont(font);
        painter.setPen(Style::foreground(Foreground::primary, palette()));
        TextDirection::draw(&painter, rect(), flags(wraps), text());
    }
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange)
            updateGeometry();
    }

private:
    // QLabel sets its policy's height for width by its word wrap on every new
    // text; this label's height follows its width regardless.
    void keepHeightForWidth()
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    static int flags(bool wraps)
    {
        return Qt::AlignLeft | Qt::AlignTop | (wraps ? Qt::TextWrapAnywhere : Qt::TextSingleLine);
    }
};

} // namespace

MetricCard::MetricCard(Metric metric, QWidget *parent)
    : QWidget(parent)
    , m_metric(std::move(metric))
{
    setObjectName(u"metricCard"_s);
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    m_stack->setSpacing(cardSpacing);

    m_label = new StyledLabel(QString(), TextStyle::caption2, QFont::Normal, Foreground::secondary, this);
    m_label->setObjectName(u"metricLabel"_s);
    m_stack->addWidget(m_label);

    m_value = new MetricValueLabel(QString(), this);
    m_value->setObjectName(u"metricValue"_s);
    m_stack->addWidget(m_value);
    // A card as tall as its row keeps its lines at the top.
    m_stack->addStretch(1);

    showFigure(m_metric);
    // A stop of the keyboard, so that the figures can be read one by one.
    setFocusPolicy(Qt::TabFocus);
    setProperty(AppStyle::focusRadiusProperty, cardRadius);

    // Free to grow: a layout caps an item of the Maximum policy at its size
    // hint, which is measured at the card's widest, and the lines of a narrow
    // card would then be cut and drawn over each other.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void MetricCard::setMetric(Metric metric)
{
    if (metric == m_metric)
        return;
    m_metric = std::move(metric);
    showFigure(m_metric);
    updateGeometry();
}

void MetricCard::showFigure(const Metric &metric)
{
    // Capitals by the Unicode default mapping, whatever the user's language.
    m_label->setText(metric.label.toUpper());
    static_cast<MetricValueLabel *>(m_value)->setValue(metric.value);

    if (metric.detail && !m_detail) {
        m_detail = new StyledLabel(QString(), TextStyle::caption, QFont::Normal, Foreground::secondary, this);
        m_detail->setObjectName(u"metricDetail"_s);
        m_stack->insertWidget(m_stack->indexOf(m_value) + 1, m_detail);
        m_detail->setVisible(true);
    } else if (!metric.detail) {
        delete std::exchange(m_detail, nullptr);
    }
    if (m_detail)
        m_detail->setText(*metric.detail);

    // Assistive technology reads the figure as one: label and value, then the detail.
    // All the card shows in one name ("Orders: 27, open"): screen readers
    // read a name but not always a description. A name set again, even to
    // the same text, is a change they hear.
    QString name = shownText(metric.label) + u": "_s + shownText(metric.value);
    if (metric.detail && !metric.detail->isEmpty())
        name += u", "_s + shownText(*metric.detail);
    if (name != accessibleName())
        setAccessibleName(name);
}

QSize MetricCard::sizeHint() const
{
    const int width = std::max(150, layout()->sizeHint().width());
    return QSize(width, heightForWidth(width));
}

QSize MetricCard::minimumSizeHint() const
{
    return layout()->minimumSize();
}

int MetricCard::heightForWidth(int width) const
{
    return layoutHeightForWidth(this, width);
}

void MetricCard::paintEvent(QPaintEvent *)
{
    paintCardBackground(this, cardRadius, Style::withOpacity(Style::quaternary(palette()), 0.4));
    if (hasFocus())
        AppStyle::drawFocusFrame(this);
}
