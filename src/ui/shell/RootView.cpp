#include "ui/shell/RootView.h"

#include "model/AppSection.h"
#include "state/AppViewModel.h"
#include "state/NewEntries.h"
#include "ui/screens/DashboardView.h"
#include "ui/screens/SectionView.h"
#include "ui/screens/SettingsView.h"
#include "ui/shell/Accessibility.h"
#include "ui/shell/Announcer.h"
#include "ui/shell/RefreshControl.h"
#include "ui/shell/SeenTracker.h"
#include "ui/shell/Shortcuts.h"
#include "ui/shell/Sidebar.h"
#include "ui/style/AppStyle.h"
#include "ui/style/Icons.h"
#include "ui/style/Style.h"
#include "ui/style/StyledLabel.h"
#include "ui/wiring/RedrawCoalescer.h"
#include "update/Theme.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString refreshIcon = u"arrow.clockwise"_s;
constexpr int sidebarWidth = 220;
constexpr int toolbarHeight = 40;
// A shown window that is never painted (minimised at once, say) counts as
// on screen after this long.
constexpr auto unpaintedAppearance = std::chrono::milliseconds(500);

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
    AppStyle::install();
    // The window's icons are drawn on the thread pool while its widgets are
    // built and the fonts loaded, ready for the first frame.
    Icons::prepareForPalette(Sidebar::iconNames() << refreshIcon, Sidebar::iconSize, palette(), devicePixelRatioF());

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(u"rootSplitter"_s);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(1);
    outer->addWidget(m_splitter);

    m_sidebar = new Sidebar(m_splitter);
    connect(m_sidebar, &Sidebar::placeChosen, this, &RootView::showScreenOf);
    m_splitter->addWidget(m_sidebar);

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
    m_refresh = new RefreshControl(m_viewModel, m_announcer, m_refreshButton, m_busy, this);
    connect(m_refresh, &RefreshControl::refreshingChanged, this, &RootView::updateChrome);
    connect(m_refresh, &RefreshControl::finished, this, &RootView::refreshFinished);
    Shortcuts::Actions keys;
    keys.refresh = [this] { refresh(); };
    keys.find = [this] {
        if (m_screen)
            m_screen->find();
    };
    keys.markAllSeen = [this] { markAllSeen(); };
    Shortcuts::install(this, m_sidebar->places(), m_announcer, std::move(keys));
    // The keyboard moves from the places to the toolbar to the shown screen.
    setTabOrder(m_sidebar->places(), m_refreshButton);
    // Wherever the keys go in the shown screen (Shift+Tab from the sidebar
    // lands on its last stop), that place is scrolled into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && m_detail->isAncestorOf(now)) {
            if (QScrollArea *area = scrollAreaAround(now))
                area->ensureWidgetVisible(now, 0, 0);
        }
    });

    m_seen = new SeenTracker(m_viewModel->newEntries(), this);
    connect(m_viewModel->newEntries(), &NewEntries::countsChanged, this, &RootView::showNewCounts);
    showNewCounts();

    updateIcons();
    // Until a row is chosen the detail area shows the dashboard.
    showScreenOf(Sidebar::dashboardPlace);
    // How much of the snapshot has arrived, on the toolbar's indicator.
    connect(m_viewModel, &AppViewModel::loadProgressChanged, m_refresh, &RefreshControl::showProgress);
    new RedrawCoalescer(
        m_viewModel,
        [this] {
            m_refresh->finishOnceLoaded();
            updateChrome();
        },
        this);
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

    m_refreshButton = new QToolButton(bar);
    m_refreshButton->setObjectName(u"refreshButton"_s);
    m_refreshButton->setIconSize(Sidebar::iconSize);
    m_refreshButton->setAutoRaise(true);
    m_refreshButton->setToolTip(tr("Refresh (F5)"));
    m_refreshButton->setAccessibleName(tr("Refresh"));
    m_refreshButton->setAccessibleDescription(tr("Loads the data from the backend again"));
    connect(m_refreshButton, &QToolButton::clicked, this, &RootView::refresh);
    row->addWidget(m_refreshButton);
    return bar;
}

void RootView::showScreenOf(const QString &place)
{
    Screen *screen = nullptr;
    if (place == Sidebar::settingsPlace) {
        auto *settings = new SettingsView(m_viewModel, m_openURL, m_detail);
        settings->setPanelHost(m_panelHost);
        settings->setNotificationsAvailable(m_notificationsAvailable);
        screen = settings;
    } else if (const std::optional<AppSection> section = AppSection::fromRawValue(place)) {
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
    m_sidebar->setShownPlace(
        place == Sidebar::settingsPlace || AppSection::fromRawValue(place) ? place : Sidebar::dashboardPlace);
    connect(m_screen, &Screen::settingsRequested, this, &RootView::openSettingsAtAddress);
    connect(m_screen, &Screen::announcement, m_announcer, &Announcer::announce);
    connect(m_screen, &Screen::busyChanged, this, &RootView::updateChrome);
    m_detailLayout->addWidget(m_screen, 1);
    m_seen->setShownSection(AppSection::fromRawValue(place));
    updateChrome();
}

QString RootView::place() const
{
    return m_sidebar->shownPlace();
}

bool RootView::showPlace(const QString &place)
{
    return m_sidebar->choose(place);
}

void RootView::showEntry(AppSection section, const QString &id)
{
    QWidget *frame = window();
    if (frame->isMinimized())
        frame->showNormal();
    frame->show();
    frame->raise();
    frame->activateWindow();
    if (place() != section.rawValue())
        showPlace(section.rawValue());
    if (auto *screen = qobject_cast<SectionView *>(m_screen); screen && screen->section() == section)
        screen->showEntry(id);
}

void RootView::setPanelHost(PanelHost *host)
{
    m_panelHost = host;
    if (auto *settings = qobject_cast<SettingsView *>(m_screen))
        settings->setPanelHost(host);
}

void RootView::setNotificationsAvailable(bool available)
{
    m_notificationsAvailable = available;
    if (auto *settings = qobject_cast<SettingsView *>(m_screen))
        settings->setNotificationsAvailable(available);
}

bool RootView::isRefreshing() const
{
    return m_refresh->isRefreshing();
}

// The offline banner asks for the settings because of the address: the
// focus goes straight to it.
void RootView::openSettingsAtAddress()
{
    m_sidebar->choose(Sidebar::settingsPlace);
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
    m_refreshButton->setVisible(m_screen && m_screen->canRefresh());
    m_refresh->update(m_screen && m_screen->isBusy());
}

void RootView::refresh()
{
    if (m_screen && m_screen->canRefresh())
        m_refresh->start();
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
    if (event->type() == QEvent::ActivationChange)
        m_seen->setWindowActive(isActiveWindow());
}

void RootView::showNewCounts()
{
    for (const AppSection section : AppSection::allCases())
        m_sidebar->setNewCount(section, m_viewModel->newEntries()->count(section));
}

void RootView::markAllSeen()
{
    NewEntries *entries = m_viewModel->newEntries();
    const bool any = entries->total() > 0;
    entries->markAllSeen();
    m_announcer->announce(SectionView::markedAllSeenText(any));
}

// The icons take their colour from the palette, so they follow a change of it.
void RootView::updateIcons()
{
    m_sidebar->followPalette(palette());
    m_refreshButton->setIcon(Icons::icon(refreshIcon, palette()));
}
