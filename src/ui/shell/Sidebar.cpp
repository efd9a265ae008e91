#include "ui/shell/Sidebar.h"

#include "model/AppSection.h"
#include "ui/style/AppStyle.h"
#include "ui/style/Icons.h"
#include "ui/style/Style.h"
#include "ui/style/StyledLabel.h"
#include "update/Theme.h"

#include <QEvent>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

const QString Sidebar::dashboardPlace = u"dashboard"_s;
const QString Sidebar::settingsPlace = u"settings"_s;

namespace {

constexpr int placeRole = Qt::UserRole;
constexpr int iconNameRole = Qt::UserRole + 1;
constexpr int newCountRole = Qt::UserRole + 2;
const QString dashboardIcon = u"square.grid.2x2"_s;
const QString settingsIcon = u"gearshape"_s;

// The sidebar's rows: 1 px apart and 6 px inside, the chosen one on a
// rounded accent background with white text and icon. The row holding the
// keyboard (the list's current row while the list has the focus) has a ring
// of its own, apart from the choice: at a start nothing is chosen, yet the
// keys are on the dashboard's row. Drawn by the delegate rather than a style
// sheet, which would put the whole list under the style sheet style and cost
// the first frame its parsing.
class SidebarItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(2 * padding, 2 * (padding + margin));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem content(option);
        if (option.state & QStyle::State_Selected) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(Style::accent());
            painter->drawRoundedRect(QRectF(option.rect.adjusted(0, margin, 0, -margin)), radius, radius);
            painter->restore();
            // The style draws the text and icon as chosen, on nothing.
            for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                content.palette.setColor(group, QPalette::Highlight, Qt::transparent);
                content.palette.setColor(group, QPalette::HighlightedText, Qt::white);
            }
        }
        content.state &= ~QStyle::State_HasFocus;
        content.rect = option.rect.adjusted(padding, margin + padding, -padding, -(margin + padding));
        if (const int count = index.data(newCountRole).toInt(); count > 0)
            content.rect = paintCount(painter, content.rect, count, option.state & QStyle::State_Selected,
                                      option.direction);
        QStyledItemDelegate::paint(painter, content, index);
        // Around the whole row; on the chosen row, which is accent already,
        // the style's ring is white.
        if (option.state & QStyle::State_HasFocus && option.widget)
            AppStyle::drawFocusFrame(painter, option.widget, option.rect.adjusted(0, margin, 0, -margin),
                                     option.state & QStyle::State_Selected ? Style::accent()
                                                                           : option.palette.color(QPalette::Window));
    }

private:
    // The number of new entries at the trailing edge, on an accent capsule
    // (white on the chosen row); returns the room left for the name.
    static QRect paintCount(QPainter *painter, const QRect &room, int count, bool chosen, Qt::LayoutDirection direction)
    {
        const QString text = QString::number(count);
        const QFont font = Style::font(TextStyle::caption, QFont::DemiBold);
        const QFontMetrics metrics(font);
        const int height = metrics.height() + 2;
        const int width = std::max(height, metrics.horizontalAdvance(text) + 2 * countPadding);
        QRect capsule(room.right() - width + 1, room.center().y() - height / 2, width, height);
        QRect left = room.adjusted(0, 0, -(width + countPadding), 0);
        if (direction == Qt::RightToLeft) {
            capsule.moveLeft(room.left());
            left = room.adjusted(width + countPadding, 0, 0, 0);
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(chosen ? QColor(Qt::white) : Style::accent());
        painter->drawPath(Style::capsule(QRectF(capsule)));
        painter->setFont(font);
        painter->setPen(chosen ? Style::accent() : QColor(Qt::white));
        painter->drawText(capsule, Qt::AlignCenter, text);
        painter->restore();
        return left;
    }

    static constexpr int countPadding = 6;
    static constexpr int padding = 6;
    static constexpr int margin = 1; // above and below
    static constexpr qreal radius = 6;
};

} // namespace

Sidebar::Sidebar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"sidebarColumn"_s);
    setMinimumWidth(160);
    setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 14, 10, 10);
    column->setSpacing(8);

    auto *heading = new StyledLabel(Theme::appName(), TextStyle::title3, QFont::Bold, Foreground::primary, this);
    heading->setObjectName(u"sidebarTitle"_s);
    heading->setContentsMargins(8, 0, 8, 0);
    column->addWidget(heading);

    m_places = new QListWidget(this);
    m_places->setObjectName(u"sidebar"_s);
    m_places->setAccessibleName(tr("Places"));
    m_places->setFrameShape(QFrame::NoFrame);
    m_places->setSelectionMode(QAbstractItemView::SingleSelection);
    m_places->setIconSize(iconSize);
    m_places->setUniformItemSizes(true);
    m_places->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list has no background of its own: it sits on the column's shade.
    m_places->viewport()->setAutoFillBackground(false);
    m_places->setItemDelegate(new SidebarItemDelegate(m_places));

    auto addRow = [&](const QString &title, const QString &iconName, const QString &place) {
        auto *item = new QListWidgetItem(title, m_places);
        item->setData(placeRole, place);
        item->setData(iconNameRole, iconName);
    };
    addRow(tr("Dashboard"), dashboardIcon, dashboardPlace);
    for (const AppSection &section : AppSection::allCases())
        addRow(section.title(), section.iconName(), section.id());
    addRow(tr("Settings"), settingsIcon, settingsPlace);

    m_places->setCurrentRow(-1);
    m_places->clearSelection();
    // The keys start on the row of the place shown, marked but not chosen.
    m_places->installEventFilter(this);
    connect(m_places, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem *> chosen = m_places->selectedItems();
        if (!chosen.isEmpty())
            Q_EMIT placeChosen(chosen.first()->data(placeRole).toString());
    });
    column->addWidget(m_places, 1);
}

QStringList Sidebar::iconNames()
{
    QStringList names{dashboardIcon, settingsIcon};
    for (const AppSection &section : AppSection::allCases())
        names << section.iconName();
    return names;
}

int Sidebar::rowOf(const QString &place) const
{
    for (int row = 0; row < m_places->count(); ++row) {
        if (m_places->item(row)->data(placeRole).toString() == place)
            return row;
    }
    return -1;
}

bool Sidebar::choose(const QString &place)
{
    const int row = rowOf(place);
    if (row < 0)
        return false;
    m_places->setCurrentRow(row);
    return true;
}

bool Sidebar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_places && event->type() == QEvent::FocusIn && m_places->currentRow() < 0) {
        if (const int row = rowOf(m_shownPlace); row >= 0)
            m_places->selectionModel()->setCurrentIndex(m_places->model()->index(row, 0),
                                                        QItemSelectionModel::NoUpdate);
    }
    return QWidget::eventFilter(watched, event);
}

void Sidebar::setNewCount(AppSection section, int count)
{
    QListWidgetItem *item = m_places->item(rowOf(section.id()));
    if (item->data(newCountRole).toInt() == count)
        return;
    item->setData(newCountRole, count);
    item->setData(Qt::AccessibleTextRole,
                  count > 0 ? tr("%1, %2 new").arg(section.title(), QString::number(count)) : QVariant());
}

void Sidebar::followPalette(const QPalette &window)
{
    // The column sits on a shade of the window colour, a little apart from the content.
    const QColor colour = window.color(QPalette::Window);
    QPalette shaded;
    shaded.setColor(QPalette::Window, colour.lightness() > 128 ? colour.darker(104) : colour.lighter(115));
    setPalette(shaded.resolve(window));
    for (int row = 0; row < m_places->count(); ++row) {
        QListWidgetItem *item = m_places->item(row);
        item->setIcon(Icons::icon(item->data(iconNameRole).toString(), window));
    }
}
