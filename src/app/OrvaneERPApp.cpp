#include "app/OrvaneERPApp.h"

#include "app/ColorSchemePortal.h"
#include "app/WindowState.h"
#include "stores/AppSettings.h"

#include "net/NetworkReachability.h"
#include "state/AutoRefresh.h"
#include "ui/shell/RootView.h"
#include "ui/style/AppStyle.h"

#include <QApplication>
#include <QEvent>
#include <QSettings>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>

namespace {

// Long enough that a window dragged across the screen is written once.
constexpr auto windowStateWriteDelay = std::chrono::milliseconds(800);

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
    , m_colorScheme(new ColorSchemePortal(this))
{
    m_windowStateWrite->setSingleShot(true);
    m_windowStateWrite->setInterval(windowStateWriteDelay);
    connect(m_windowStateWrite, &QTimer::timeout, this, &OrvaneERPApp::saveWindowState);
    connect(m_colorScheme, &ColorSchemePortal::schemeChanged, this, &OrvaneERPApp::applyColorScheme);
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
        if (watched == m_window)
            saveWindowState();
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
        applyColorScheme();
        // The window comes back as it was left; a first start, or a stored
        // state that is unusable, opens it at its default size where the
        // screen has room for it.
        if (!WindowState::restore(*AppSettings::openStore(), *m_window))
            m_window->resize(WindowState::firstSize(defaultWindowSize));
        m_window->installEventFilter(this);
        // The first load waits until the content is on screen.
        connect(m_window.data(), &RootView::appeared, this,
                [this] { QTimer::singleShot(0, this, &OrvaneERPApp::startupLoad); });
    }
    m_window->show();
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
        co_await viewModel->load();
}

} // namespace

void OrvaneERPApp::startupLoad()
{
    if (!m_window)
        return;
    // Asking the system about the network waits for the first frame too;
    // its reports are made once, before the first load needs them.
    const bool first = !std::exchange(m_started, true);
    if (first)
        m_viewModel->watchNetwork(new NetworkReachability(m_viewModel));
    // Bound to the window: once it is gone the result is not looked at.
    QCoro::connect(restoreThenLoad(m_viewModel), m_window.data(), [] {});
    if (first)
        new AutoRefresh(m_viewModel, AutoRefresh::systemClock(), m_viewModel);
}
