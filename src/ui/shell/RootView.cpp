#include "ui/shell/RootView.h"

#include "model/AppSection.h"
#include "state/AppViewModel.h"
#include "ui/screens/DashboardView.h"
#include "ui/screens/SectionView.h"
#include "ui/screens/SettingsView.h"
#include "ui/shell/Accessibility.h"
#include "ui/style/Icons.h"
#include "ui/style/Style.h"
#include "ui/style/StyledLabel.h"
#include "ui/views/Announcer.h"
#include "ui/views/CardBackground.h"
#include "ui/views/LoadingView.h"
#include "ui/views/OfflineBanner.h"
#include "ui/wiring/RedrawCoalescer.h"
#include "update/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int destinationRole = Qt::UserRole;
constexpr int iconNameRole = Qt::UserRole + 1;
const QString dashboardDestination = u"dashboard"_s;
const QString settingsDestination = u"settings"_s;
const QString dashboardIcon = u"square.grid.2x2"_s;
const QString settingsIcon = u"gearshape"_s;
const QString refreshIcon = u"arrow.clockwise"_s;
constexpr QSize iconSize(18, 18);
constexpr int sidebarWidth = 220;
constexpr int toolbarHeight = 40;
// A shown window that is never painted (minimised at once, say) counts as
// on screen after this long.
constexpr auto unpaintedAppearance = std::chrono::milliseconds(500);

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
        QStyledItemDelegate::paint(painter, content, index);
        if (option.state & QStyle::State_HasFocus)
            paintFocusMark(painter, QRectF(option.rect.adjusted(0, margin, 0, -margin)),
                           option.state & QStyle::State_Selected);
    }

    // The accent ring; on the chosen row, which is accent already, a white
    // ring inside its edge.
    static void paintFocusMark(QPainter *painter, const QRectF &row, bool chosen)
    {
        if (!chosen) {
            paintFocusRing(painter, row, radius);
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(Qt::white, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(row.adjusted(3, 3, -3, -3), radius - 2, radius - 2);
        painter->restore();
    }

private:
    static constexpr int padding = 6;
    static constexpr int margin = 1; // above and below
    static constexpr qreal radius = 6;
};

// The refresh control, with the accent ring of the rest of the window where
// the style would draw a faint square.
class RefreshButton : public QToolButton
{
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.state &= ~QStyle::State_HasFocus;
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
        if (hasFocus())
            paintFocusRing(&painter, QRectF(rect()), 6);
    }
};

// The scroll area whose content holds `widget`, if any.
QScrollArea *scrollAreaAround(QWidget *widget)
{
    for (QWidget *parent = widget ? widget->parentWidget() : nullptr; parent; parent = parent->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(parent);
            area && area->widget() && area->widget()->isAncestorOf(widget))
            return area;
    }
    return nullptr;
}

} // namespace

RootView::RootView(AppViewModel *viewModel, OpenURL openURL, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_openURL(std::move(openURL))
{
    setObjectName(u"rootView"_s);
    Accessibility::install();
    // The window's icons are drawn on the thread pool while its widgets are
    // built and the fonts loaded, ready for the first frame.
    QStringList icons{dashboardIcon, settingsIcon, refreshIcon};
    for (const AppSection &section : AppSection::allCases())
        icons << section.iconName();
    Icons::prepare(icons, iconSize, palette().color(QPalette::Active, QPalette::WindowText), devicePixelRatioF());

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(u"rootSplitter"_s);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(1);
    outer->addWidget(m_splitter);

    m_splitter->addWidget(makeSidebar());

    m_detail = new QWidget(m_splitter);
    m_detail->setObjectName(u"detailArea"_s);
    // The content sits on the view background, the sidebar on the window's.
    m_detail->setBackgroundRole(QPalette::Base);
    m_detail->setAutoFillBackground(true);
    m_detailLayout = new QVBoxLayout(m_detail);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    m_detailLayout->setSpacing(0);
    m_detailLayout->addWidget(makeToolbar());
    m_splitter->addWidget(m_detail);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({sidebarWidth, 1000 - sidebarWidth});

    m_announcer = new Announcer(this);
    installShortcuts();
    // The keyboard moves from the places to the toolbar to the shown screen.
    setTabOrder(m_sidebar, m_refreshButton);
    // Wherever the keys go in the shown screen (Shift+Tab from the sidebar
    // lands on its last stop), that place is scrolled into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && m_detail->isAncestorOf(now)) {
            if (QScrollArea *area = scrollAreaAround(now))
                area->ensureWidgetVisible(now, 0, 0);
        }
    });

    updateIcons();
    // Until a row is chosen the detail area shows the dashboard.
    showDestination(dashboardDestination);
    // How much of the snapshot has arrived, on the toolbar's indicator.
    connect(m_viewModel, &AppViewModel::loadProgressChanged, this, [this] {
        const auto &progress = m_viewModel->loadProgress();
        LoadingView::showProgress(m_busy, progress);
        const QString shown = LoadingView::progressText(progress);
        m_busy->setToolTip(shown);
        m_busy->setAccessibleDescription(shown);
    });
    new RedrawCoalescer(
        m_viewModel,
        [this] {
            finishRefreshOnceLoaded();
            updateChrome();
        },
        this);
}

QWidget *RootView::makeSidebar()
{
    auto *sidebar = new QWidget(m_splitter);
    sidebar->setObjectName(u"sidebarColumn"_s);
    sidebar->setMinimumWidth(160);
    sidebar->setAutoFillBackground(true);
    m_sidebarColumn = sidebar;

    auto *column = new QVBoxLayout(sidebar);
    column->setContentsMargins(10, 14, 10, 10);
    column->setSpacing(8);

    auto *heading = new StyledLabel(Theme::appName(), TextStyle::title3, QFont::Bold, Foreground::primary, sidebar);
    heading->setObjectName(u"sidebarTitle"_s);
    heading->setContentsMargins(8, 0, 8, 0);
    column->addWidget(heading);

    m_sidebar = new QListWidget(sidebar);
    m_sidebar->setObjectName(u"sidebar"_s);
    m_sidebar->setAccessibleName(tr("Places"));
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sidebar->setIconSize(iconSize);
    m_sidebar->setUniformItemSizes(true);
    m_sidebar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list has no background of its own: it sits on the column's shade.
    m_sidebar->viewport()->setAutoFillBackground(false);
    m_sidebar->setItemDelegate(new SidebarItemDelegate(m_sidebar));

    auto addRow = [&](const QString &title, const QString &iconName, const QString &destination) {
        auto *item = new QListWidgetItem(title, m_sidebar);
        item->setData(destinationRole, destination);
        item->setData(iconNameRole, iconName);
    };
    addRow(tr("Dashboard"), dashboardIcon, dashboardDestination);
    for (const AppSection &section : AppSection::allCases())
        addRow(section.title(), section.iconName(), section.id());
    addRow(tr("Settings"), settingsIcon, settingsDestination);

    m_sidebar->setCurrentRow(-1);
    m_sidebar->clearSelection();
    // The keys start on the row of the place shown, marked but not chosen.
    m_sidebar->installEventFilter(this);
    connect(m_sidebar, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem *> chosen = m_sidebar->selectedItems();
        if (!chosen.isEmpty())
            showDestination(chosen.first()->data(destinationRole).toString());
    });
    column->addWidget(m_sidebar, 1);
    return sidebar;
}

QWidget *RootView::makeToolbar()
{
    auto *bar = new QWidget(m_detail);
    bar->setObjectName(u"detailToolbar"_s);
    bar->setFixedHeight(toolbarHeight);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(Style::standardPadding, 4, 10, 4);
    row->setSpacing(8);

    m_title = new StyledLabel(QString(), TextStyle::headline, bar);
    m_title->setObjectName(u"detailTitle"_s);
    m_title->setWordWrap(false);
    m_title->hide();
    row->addWidget(m_title, 1);
    row->addStretch(0);

    m_busy = new QProgressBar(bar);
    m_busy->setObjectName(u"refreshBusy"_s);
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedSize(56, 6);
    m_busy->hide();
    m_busy->setAccessibleName(tr("Loading"));
    row->addWidget(m_busy);

    m_refreshButton = new RefreshButton(bar);
    m_refreshButton->setObjectName(u"refreshButton"_s);
    m_refreshButton->setIconSize(iconSize);
    m_refreshButton->setAutoRaise(true);
    m_refreshButton->setToolTip(tr("Refresh (F5)"));
    m_refreshButton->setAccessibleName(tr("Refresh"));
    m_refreshButton->setAccessibleDescription(tr("Loads the data from the backend again"));
    connect(m_refreshButton, &QToolButton::clicked, this, &RootView::refresh);
    row->addWidget(m_refreshButton);
    return bar;
}

void RootView::showDestination(const QString &destination)
{
    Screen *screen = nullptr;
    if (destination == settingsDestination) {
        screen = new SettingsView(m_viewModel, m_openURL, m_detail);
    } else if (const std::optional<AppSection> section = AppSection::fromRawValue(destination)) {
        screen = new SectionView(m_viewModel, *section, m_detail);
    } else {
        screen = new DashboardView(m_viewModel, m_openURL, m_detail);
    }
    // The chosen place replaces what was shown; nothing of it is kept.
    if (m_screen) {
        m_detailLayout->removeWidget(m_screen);
        delete m_screen;
    }
    m_screen = screen;
    m_place = destination == settingsDestination || AppSection::fromRawValue(destination) ? destination
                                                                                          : dashboardDestination;
    connect(m_screen, &Screen::settingsRequested, this, &RootView::openSettingsAtAddress);
    connect(m_screen, &Screen::announcement, m_announcer, &Announcer::announce);
    connect(m_screen, &Screen::busyChanged, this, &RootView::updateChrome);
    m_detailLayout->addWidget(m_screen, 1);
    updateChrome();
}

bool RootView::showPlace(const QString &place)
{
    for (int row = 0; row < m_sidebar->count(); ++row) {
        if (m_sidebar->item(row)->data(destinationRole).toString() == place) {
            m_sidebar->setCurrentRow(row);
            return true;
        }
    }
    return false;
}

void RootView::chooseRow(int row)
{
    // The focus first, then the row: screen readers read the row that
    // becomes current in the focused list, that is, the place just opened.
    // A row that already is current changes nothing they would read (coming
    // from elsewhere, they read the list alone), so its place is said.
    const bool unchanged = m_sidebar->currentRow() == row;
    m_sidebar->setFocus(Qt::ShortcutFocusReason);
    m_sidebar->setCurrentRow(row);
    if (unchanged)
        m_announcer->announce(m_sidebar->item(row)->text());
}

// The offline banner asks for the settings because of the address: the
// focus goes straight to it.
void RootView::openSettingsAtAddress()
{
    m_sidebar->setCurrentRow(m_sidebar->count() - 1);
    // Once the screen is shown (the layout shows it a turn later): a hidden
    // field takes the focus without telling anyone.
    QTimer::singleShot(0, this, [this] {
        if (auto *settings = qobject_cast<SettingsView *>(m_screen))
            settings->focusBaseURL();
    });
}

void RootView::updateChrome()
{
    const QString title = m_screen ? m_screen->navigationTitle() : QString();
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    setWindowTitle(title.isEmpty() ? Theme::appName() : title);
    if (window() != this)
        window()->setWindowTitle(windowTitle());
    const bool refreshable = m_screen && m_screen->canRefresh();
    m_refreshButton->setVisible(refreshable);
    // Busy while a refresh runs, except where it has the focus: disabled, it
    // would hand the focus on and screen readers would read some other
    // control mid-refresh. Its clicks are ignored until the refresh returns.
    m_refreshButton->setEnabled(!m_refreshing || m_refreshButton->hasFocus());
    // The busy indicator follows every load, whoever started it.
    m_busy->setVisible(m_refreshing || m_viewModel->isAnyLoadRunning() || (m_screen && m_screen->isBusy()));
    announceLoads();
}

// A load is said when it starts and how it ended when the last one ends,
// whoever started them; the end of a refresh of this window is said even if
// it ended before its start was seen. A load the client started by itself
// (the refresh timer, the network back) is said only when it ends in news:
// new figures or a failure, not "nothing changed".
void RootView::announceLoads()
{
    const bool running = m_viewModel->isAnyLoadRunning();
    const bool background = m_viewModel->isBackgroundLoadRunning();
    const quint64 finished = m_viewModel->finishedLoads();
    const bool finishedUnseen = finished != m_seenFinishedLoads;
    m_seenFinishedLoads = finished;
    if (running && !background && !m_loadAnnounced) {
        m_loadAnnounced = true;
        m_announcer->announce(LoadingView::text());
        return;
    }
    if (running)
        return;
    const bool backgroundNews = finishedUnseen && m_viewModel->lastLoadOrigin() != AppViewModel::LoadOrigin::user
        && !m_viewModel->lastLoadChangedNothing();
    if (!m_loadAnnounced && !m_refreshFinishing && !backgroundNews)
        return;
    m_loadAnnounced = false;
    m_refreshFinishing = false;
    if (m_viewModel->isOffline()) {
        const QString message = m_viewModel->errorMessage().value_or(QString());
        const QString banner = OfflineBanner::textFor(m_viewModel->offlineFiguresReceived());
        m_announcer->announce(message.isEmpty() ? banner : banner + u' ' + message);
    } else {
        m_announcer->announce(tr("Up to date with the backend."));
    }
}

// Every key of the window, in one place (the README's keyboard table lists them).
void RootView::installShortcuts()
{
    const auto add = [this](const QList<QKeySequence> &keys, auto slot,
                            Qt::ShortcutContext context = Qt::WindowShortcut) {
        auto *shortcut = new QShortcut(this);
        shortcut->setKeys(keys);
        shortcut->setContext(context);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    add({QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}, &RootView::refresh);
    // Ctrl+1 to Ctrl+6 choose the sidebar's rows, Ctrl+, the settings.
    for (int row = 0; row < m_sidebar->count(); ++row)
        add({QKeySequence(Qt::CTRL | (Qt::Key_1 + row))}, [this, row] { chooseRow(row); });
    add({QKeySequence(Qt::CTRL | Qt::Key_Comma)}, [this] { chooseRow(m_sidebar->count() - 1); });
    add(QKeySequence::keyBindings(QKeySequence::Find), [this] {
        if (m_screen)
            m_screen->find();
    });
    // The program has no menus: the platform's Close keys (Ctrl+W) close the
    // window, its Quit keys (Ctrl+Q) quit from anywhere.
    add(QKeySequence::keyBindings(QKeySequence::Close), &QWidget::close);
    add(
        QKeySequence::keyBindings(QKeySequence::Quit), [] { QCoreApplication::quit(); }, Qt::ApplicationShortcut);
}

void RootView::refresh()
{
    if (m_refreshing || !m_screen || !m_screen->canRefresh())
        return;
    setRefreshing(true);
    // The refresh is done once the snapshot is in; the update check that
    // follows it ends in its own time and holds nothing up.
    QCoro::connect(m_viewModel->load(), this, [] {});
}

void RootView::finishRefreshOnceLoaded()
{
    if (!m_refreshing || m_viewModel->isAnyLoadRunning())
        return;
    m_refreshFinishing = true;
    setRefreshing(false);
    Q_EMIT refreshFinished();
}

void RootView::setRefreshing(bool refreshing)
{
    m_refreshing = refreshing;
    m_refreshButton->setProperty("busy", refreshing);
    updateChrome();
}

bool RootView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_sidebar && event->type() == QEvent::FocusIn && m_sidebar->currentRow() < 0) {
        for (int row = 0; row < m_sidebar->count(); ++row) {
            if (m_sidebar->item(row)->data(destinationRole).toString() == m_place)
                m_sidebar->selectionModel()->setCurrentIndex(m_sidebar->model()->index(row, 0),
                                                             QItemSelectionModel::NoUpdate);
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool RootView::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // The frame is done once this paint and those of the children are: work
    // that waits for the content to be on screen starts a turn later, so
    // that it does not delay the first frame.
    if (event->type() == QEvent::Paint && !m_appeared)
        QTimer::singleShot(0, this, &RootView::announceAppearance);
    return handled;
}

void RootView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        QTimer::singleShot(unpaintedAppearance, this, &RootView::announceAppearance);
    }
}

void RootView::announceAppearance()
{
    if (m_appeared)
        return;
    m_appeared = true;
    Q_EMIT appeared();
}

void RootView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        updateIcons();
}

void RootView::updateIcons()
{
    // The icons take their colour from the palette, so they follow a change of it.
    const QPalette current = palette();
    // The sidebar sits on a shade of the window colour, a little apart from the content.
    const QColor window = current.color(QPalette::Window);
    QPalette shaded;
    shaded.setColor(QPalette::Window, window.lightness() > 128 ? window.darker(104) : window.lighter(115));
    m_sidebarColumn->setPalette(shaded.resolve(current));
    for (int row = 0; row < m_sidebar->count(); ++row) {
        QListWidgetItem *item = m_sidebar->item(row);
        item->setIcon(Icons::icon(item->data(iconNameRole).toString(), current));
    }
    m_refreshButton->setIcon(Icons::icon(refreshIcon, current));
}
