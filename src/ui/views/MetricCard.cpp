#include "ui/views/MetricCard.h"

#include "ui/style/Style.h"
#include "ui/style/StyledLabel.h"
#include "ui/views/CardBackground.h"

#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int cardPadding = 14;
constexpr qreal cardRadius = 14;
constexpr int cardSpacing = 6;

} // namespace

MetricCard::MetricCard(Metric metric, QWidget *parent)
    : QWidget(parent)
    , m_metric(std::move(metric))
{
    setObjectName(u"metricCard"_s);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    stack->setSpacing(cardSpacing);

    // Capitals by the Unicode default mapping, whatever the user's language.
    auto *label = new StyledLabel(m_metric.label.toUpper(), TextStyle::caption2, QFont::Normal, Foreground::secondary, this);
    label->setObjectName(u"metricLabel"_s);
    stack->addWidget(label);

    auto *value = new StyledLabel(m_metric.value, TextStyle::title2, QFont::DemiBold, Foreground::primary, this);
    value->setObjectName(u"metricValue"_s);
    stack->addWidget(value);

    if (m_metric.detail) {
        auto *detail = new StyledLabel(*m_metric.detail, TextStyle::caption, QFont::Normal, Foreground::secondary, this);
        detail->setObjectName(u"metricDetail"_s);
        stack->addWidget(detail);
    }
    // Assistive technology reads the figure as one: label and value, then the detail.
    setAccessibleName(m_metric.label + u": "_s + m_metric.value);
    setAccessibleDescription(m_metric.detail.value_or(QString()));

    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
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
}
