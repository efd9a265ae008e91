#include "ui/screens/SectionItemDelegate.h"

#include "ui/screens/SectionListModel.h"
#include "ui/style/AppStyle.h"
#include "ui/style/Style.h"
#include "ui/views/FeedRowPainter.h"

#include <QAbstractItemView>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int verticalInset = 4;

} // namespace

int SectionItemDelegate::rowHeight()
{
    return FeedRowPainter::typicalHeight() + 2 * verticalInset;
}

void SectionItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const SectionListModel *>(index.model());
    if (!model)
        return;
    const QRect content = option.rect.adjusted(horizontalInset, verticalInset, -horizontalInset, -verticalInset);
    // The row draws its text in the window text levels of the palette it is given;
    // in a list that is the view's text colour.
    QPalette palette = option.palette;
    palette.setColor(QPalette::WindowText, option.palette.color(QPalette::Text));
    // The row mirrors with the list.
    const Qt::LayoutDirection before = painter->layoutDirection();
    painter->setLayoutDirection(option.direction);
    FeedRowPainter::paint(painter, content, model->item(index.row()), palette, true, model->isNew(index.row()));
    painter->setLayoutDirection(before);

    if (index.row() + 1 < model->rowCount()) {
        // A hairline: one device pixel high. Filled rather than stroked, which
        // costs the raster engine a fraction of a line with a translucent pen.
        const qreal hairline = 1 / painter->device()->devicePixelRatioF();
        const QRectF line(option.rect.left() + horizontalInset, option.rect.bottom() + 1 - hairline,
                          option.rect.width() - 2 * horizontalInset, hairline);
        painter->fillRect(line, Style::quaternary(palette));
    }
    // Where the keys are, for those who see the list as well as hear it.
    if (option.state & QStyle::State_HasFocus && option.widget)
        AppStyle::drawFocusFrame(painter, option.widget,
                                 option.rect.adjusted(horizontalInset / 2, 0, -horizontalInset / 2, 0),
                                 option.palette.color(QPalette::Base));
}

// Asked only when a short list measures its rows: the entry's natural height
// at the width the list shows it.
QSize SectionItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const SectionListModel *>(index.model());
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    if (!model || !view)
        return QSize(option.rect.width(), rowHeight());
    const int width = view->viewport()->width();
    const int content = std::max(1, width - 2 * horizontalInset);
    return QSize(width, FeedRowPainter::heightForWidth(model->item(index.row()), content) + 2 * verticalInset);
}
