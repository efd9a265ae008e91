#include "app/OrvaneERPApp.h"

#include "app/ColorSchemePortal.h"
#include "app/DesktopNotifications.h"
#include "app/DockCount.h"
#include "app/NewEntryNotifier.h"
#include "app/PanelItem.h"
#include "app/WindowState.h"
#include "stores/AppSettings.h"

#include "net/NetworkReachability.h"
#include "state/AutoRefresh.h"
#include "state/NewEntries.h"
#include "ui/shell/RootView.h"
#include "ui/style/AppStyle.h"
#include "ui/wiring/PanelHost.h"
#include "update/Theme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDBusConnection>
#include <QEvent>
#include <QSettings>
#include <QThreadPool>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace {

// Long enough that a window dragged across the screen is written once.
constexpr auto windowStateWriteDelay = std::chrono::milliseconds(800);
// How long a start in the background waits for the session bus to say
// whether there is a panel before it opens the window.
constexpr auto panelPatience = std::chrono::seconds(3);
// A panel that restarts is back within this; one that stays away gives the window back.
constexpr auto panelGoneGrace = std::chrono::seconds(5);

} // namespace

OrvaneERPApp::OrvaneERPApp(QObject *parent)
    : OrvaneERPApp(AppViewModel::Services::production(), systemLinkOpener(), parent)
{
}

OrvaneERPApp::OrvaneERPApp(AppViewModel::Services services, OpenURL openURL, QObject *parent)
    : QObject(parent)
    , m_viewModel(new AppViewModel(std::move(services), this))
    , m_openURL(std::move(openURL))
    , m_windowStateWrite(new QTimer(this))
    , m_panelGone(new QTimer(this))
{
    // Connecting to the session bus waits on the bus's answers: that is done
    // on the pool while the window is built, so that the portal is asked
    // without waiting, in time for the first frame.
    QThreadPool::globalInstance()->start([] { QDBusConnection::sessionBus(); });
    m_windowStateWrite->setSingleShot(true);
    m_windowStateWrite->setInterval(windowStateWriteDelay);
    connect(m_windowStateWrite, &QTimer::timeout, this, &OrvaneERPApp::saveWindowState);
    m_panelGone->setSingleShot(true);
    m_panelGone->setInterval(panelGoneGrace);
    connect(m_panelGone, &QTimer::timeout, this, [this] {
        if (!m_panelItem || !m_panelItem->isShown())
            activate();
    });
}

// What speaks with the desktop over the session bus. Each subscribes to names
// there, which waits on the bus's answers: the first frame waits for none of
// it.
void OrvaneERPApp::joinDesktop()
{
    if (m_panelHost)
        return;
    askColorScheme();
    m_colorScheme->followChanges();
    m_panelHost = new PanelHost(this);
    m_panelItem = new PanelItem(m_viewModel, m_panelHost, this);
    m_dockCount = new DockCount(m_viewModel->newEntries(), this);
    m_notifications = new DesktopNotifications(this);
    m_notifier = new NewEntryNotifier(
        m_viewModel->newEntries(), &m_viewModel->settings(), m_notifications,
        [this](AppSection section, const QString &id) {
            activate();
            m_window->showEntry(section, id);
        },
        [this](AppSection section) {
            return m_window && m_window->isVisible() && !m_window->isMinimized() && m_window->isActiveWindow()
                && m_window->place() == section.rawValue();
        },
        this);
    connect(m_notifications, &DesktopNotifications::availabilityChanged, this, [this] {
        if (m_window)
            m_window->setNotificationsAvailable(m_notifications->isAvailable().value_or(true));
    });
    connect(m_panelItem, &PanelItem::toggleWindowRequested, this, &OrvaneERPApp::toggleWindow);
    connect(m_panelItem, &PanelItem::openWindowRequested, this, &OrvaneERPApp::activate);
    connect(m_panelItem, &PanelItem::sectionRequested, this, &OrvaneERPApp::showSection);
    connect(m_panelItem, &PanelItem::shownChanged, this, &OrvaneERPApp::panelChanged);
    if (m_window) {
        m_window->setPanelHost(m_panelHost);
        m_window->setNotificationsAvailable(m_notifications->isAvailable().value_or(true));
    }
}

OrvaneERPApp::~OrvaneERPApp()
{
    // Quitting (Ctrl+Q, the session ending) leaves the window open: its state
    // is kept on the way out.
    saveWindowState();
    delete m_window;
}

void OrvaneERPApp::saveWindowState()
{
    m_windowStateWrite->stop();
    if (!m_window || !m_window->isVisible())
        return;
    m_viewModel->settings().write(AppSettings::Stored::window,
                                  [this](QSettings &settings) { WindowState::save(settings, *m_window); });
}

bool OrvaneERPApp::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: while the window is being destroyed its children's
    // removals pass here too, and it is no longer a RootView to compare with.
    switch (event->type()) {
    case QEvent::Close:
        if (watched == m_window) {
            saveWindowState();
            if (closingKeepsRunning()) {
                event->ignore();
                hideToPanel();
                return true;
            }
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        if (watched == m_window)
            m_windowStateWrite->start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void OrvaneERPApp::show()
{
    if (!m_window) {
        m_window = new RootView(m_viewModel, m_openURL);
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        if (m_panelHost)
            m_window->setPanelHost(m_panelHost);
        askColorScheme();
        applyColorScheme();
        // The window comes back as it was left; a first start, or a stored
        // state that is unusable, opens it at its default size where the
        // screen has room for it.
        if (!WindowState::restore(*AppSettings::openStore(), *m_window))
            m_window->resize(WindowState::firstSize(defaultWindowSize));
        m_window->installEventFilter(this);
        if (m_notifications)
            m_window->setNotificationsAvailable(m_notifications->isAvailable().value_or(true));
        // The first load waits until the content is on screen.
        connect(m_window.data(), &RootView::appeared, this, [this] {
            // The desktop's services and the panel's item wait for the first frame too.
            joinDesktop();
            m_panelItem->start();
            Q_EMIT windowAppeared();
            QTimer::singleShot(0, this, &OrvaneERPApp::startupLoad);
        });
    }
    // Shown, the window's close ends the application again, unless it goes to the panel.
    QApplication::setQuitOnLastWindowClosed(true);
    m_window->show();
}

bool OrvaneERPApp::closingKeepsRunning() const
{
    return m_viewModel->settings().keepInPanel() && m_panelItem && m_panelItem->isShown();
}

void OrvaneERPApp::hideToPanel()
{
    if (!m_window)
        return;
    // Nothing shown is no reason to end: the panel's item brings the window back.
    QApplication::setQuitOnLastWindowClosed(false);
    m_window->hide();
    if (std::exchange(m_toldWhereItWent, true))
        return;
    // A notification of its own, beside the one of new entries rather than in its place.
    auto *notice = new DesktopNotifications(this);
    notice->show({tr("%1 is still running").arg(Theme::appName()),
                  tr("It keeps the figures up to date in the panel. Click its icon there to open the window, or "
                     "choose Quit in its menu to end it."),
                  {}});
}

void OrvaneERPApp::toggleWindow()
{
    if (m_window && m_window->isVisible() && !m_window->isMinimized() && m_window->isActiveWindow()) {
        saveWindowState();
        hideToPanel();
        return;
    }
    activate();
}

void OrvaneERPApp::showSection(AppSection section)
{
    activate();
    m_window->showPlace(section.rawValue());
}

void OrvaneERPApp::panelChanged()
{
    if (m_panelItem->isShown()) {
        m_panelGone->stop();
        return;
    }
    // Without the panel a hidden window has no way back but this.
    if (!m_window || !m_window->isVisible())
        m_panelGone->start();
}

void OrvaneERPApp::startInBackground()
{
    joinDesktop();
    m_panelItem->start();
    const auto decide = [this] {
        if (m_window || m_started)
            return;
        if (m_panelItem->isShown()) {
            QApplication::setQuitOnLastWindowClosed(false);
            startupLoad();
        } else {
            show();
        }
    };
    if (m_panelHost->isSettled()) {
        decide();
        return;
    }
    connect(m_panelHost, &PanelHost::settled, this, decide, Qt::SingleShotConnection);
    QTimer::singleShot(panelPatience, this, decide);
}

void OrvaneERPApp::askColorScheme()
{
    if (m_colorScheme)
        return;
    m_colorScheme = new ColorSchemePortal(this);
    connect(m_colorScheme, &ColorSchemePortal::schemeChanged, this, &OrvaneERPApp::applyColorScheme);
}

// Dark where the desktop prefers it; otherwise the desktop's own palette, as
// without a preference. The style works the palette out for the whole
// application, so the menus and dialogs, windows of their own, follow too.
void OrvaneERPApp::applyColorScheme()
{
    AppStyle::install()->setDark(m_colorScheme->scheme() == ColorSchemePortal::Scheme::dark);
}

void OrvaneERPApp::activate()
{
    show();
    if (m_window->isMinimized())
        m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
}

namespace {

// The kept snapshot first, so that the load can ask whether it is still current.
QCoro::Task<> restoreThenLoad(AppViewModel *viewModel)
{
    const QPointer<AppViewModel> self(viewModel);
    co_await viewModel->restoreKeptSnapshot();
    if (self)
        co_await viewModel->load(LoadOrigin::start);
}

} // namespace

void OrvaneERPApp::startupLoad()
{
    if (m_window && std::exchange(m_loadedWithoutWindow, false)) {
        // The window shown later of a start in the background finds the figures loaded.
        return;
    }
    // Asking the system about the network waits for the first frame (or, in
    // the background, for the panel) too; its reports are made once, before
    // the first load needs them.
    const bool first = !std::exchange(m_started, true);
    if (first)
        m_viewModel->watchNetwork(new NetworkReachability(m_viewModel));
    if (m_window) {
        // Bound to the window: once it is gone the result is not looked at.
        QCoro::connect(restoreThenLoad(m_viewModel), m_window.data(), [] {});
    } else {
        m_loadedWithoutWindow = true;
        QCoro::connect(restoreThenLoad(m_viewModel), this, [] {});
    }
    if (first)
        new AutoRefresh(m_viewModel, AutoRefresh::systemClock(), AutoRefresh::randomSeed(), m_viewModel);
}
