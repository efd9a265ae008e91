#include "ui/views/FeedRow.h"

#include "ui/style/ShownText.h"
#include "ui/views/FeedRowPainter.h"

#include <QEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

FeedRow::FeedRow(FeedItem item, QWidget *parent)
    : QWidget(parent)
    , m_item(std::move(item))
{
    setObjectName(u"feedRow"_s);
    // The row paints its texts itself, so it names them for assistive technology.
    setAccessibleName(shownText(m_item.title));
    QStringList details;
    if (m_item.unread.value_or(false))
        details << tr("Unread");
    details << shownText(m_item.subtitle);
    for (const std::optional<QString> &text : {m_item.meta, m_item.badge}) {
        if (text && !text->isEmpty())
            details << shownText(*text);
    }
    setAccessibleDescription(details.join(u", "_s));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize FeedRow::sizeHint() const
{
    constexpr int preferredWidth = 360;
    return QSize(preferredWidth, heightForWidth(preferredWidth));
}

QSize FeedRow::minimumSizeHint() const
{
    constexpr int narrowest = 160;
    return QSize(narrowest, heightForWidth(narrowest));
}

int FeedRow::heightForWidth(int width) const
{
    if (const auto known = m_heights.constFind(width); known != m_heights.cend())
        return *known;
    if (m_heights.size() > 64)
        m_heights.clear();
    const int height = FeedRowPainter::heightForWidth(m_item, width);
    m_heights.insert(width, height);
    return height;
}

void FeedRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setLayoutDirection(layoutDirection());
    FeedRowPainter::paint(&painter, rect(), m_item, palette(), false);
}

void FeedRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) {
        m_heights.clear();
        updateGeometry();
    }
}
