#include "ui/views/FeedRow.h"

#include "ui/style/AppStyle.h"
#include "ui/style/ShownText.h"
#include "ui/views/FeedRowPainter.h"

#include <QEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

} // namespace

FeedRow::FeedRow(FeedItem item, QWidget *parent)
    : QWidget(parent)
    , m_item(std::move(item))
{
    setObjectName(u"feedRow"_s);
    // The row paints its texts itself, so it names them for assistive
    // technology: all of them, as screen readers read a name but not always
    // a description.
    setAccessibleName(spokenText(m_item));
    // A stop of the keyboard, so that the previews can be read one by one.
    setFocusPolicy(Qt::TabFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FeedRow::setItem(FeedItem item)
{
    if (item == m_item)
        return;
    m_item = std::move(item);
    // A name set again, even to the same text, is a change assistive
    // technology hears.
    if (const QString name = spokenText(m_item, m_isNew); name != accessibleName())
        setAccessibleName(name);
    m_heights.clear();
    updateGeometry();
    update();
}

void FeedRow::setNew(bool isNew)
{
    if (isNew == m_isNew)
        return;
    m_isNew = isNew;
    setAccessibleName(spokenText(m_item, m_isNew));
    update();
}

QString FeedRow::spokenText(const FeedItem &item, bool isNew)
{
    QStringList parts{shownText(item.title)};
    for (const std::optional<QString> &text : {std::optional<QString>(item.subtitle), item.badge, item.meta}) {
        if (text && !text->isEmpty())
            parts << shownText(*text);
    }
    if (item.isUnread())
        parts << tr("Unread");
    if (isNew)
        parts << tr("New");
    return parts.join(u", "_s);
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
    FeedRowPainter::paint(&painter, rect(), m_item, palette(), false, m_isNew);
    painter.end();
    if (hasFocus())
        AppStyle::drawFocusFrame(this);
}

void FeedRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) {
        m_heights.clear();
        updateGeometry();
    }
}
