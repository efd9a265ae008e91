#pragma once

#include "model/AppSection.h"
#include "state/AppViewModel.h"
#include "ui/shell/RootView.h"
#include "ui/wiring/LinkOpener.h"

#include <QObject>
#include <QPointer>
#include <QSize>

class ColorSchemePortal;
class DockCount;
class PanelHost;
class PanelItem;
class DesktopNotifications;
class NewEntryNotifier;
class QTimer;

// The application: the one state object for the whole process and its main
// window, which shows the navigation shell, tinted with the accent colour,
// light or dark as the desktop prefers, and the desktop's notifications of
// new entries (NewEntryNotifier).
// Once the window has been shown, the kept snapshot (when the settings ask
// for one) is shown and one load starts; from then on the refresh timer and
// the network's return may load again. The program adds no menus; the window
// has every shortcut.
//
// Where the desktop has a panel, the application has an item there
// (PanelItem) and its count is on the dock's launcher (DockCount). With
// "Keep running in the panel" closing the window hides it and everything
// else goes on; started in the background it opens no window at all. Without
// a panel the window is never hidden with no way back.
class OrvaneERPApp : public QObject
{
    Q_OBJECT

public:
    static constexpr QSize defaultWindowSize{1000, 680};

    explicit OrvaneERPApp(QObject *parent = nullptr);
    // For tests: other services and link opener.
    OrvaneERPApp(AppViewModel::Services services, OpenURL openURL, QObject *parent = nullptr);
    ~OrvaneERPApp() override;

    AppViewModel *viewModel() const { return m_viewModel; }
    RootView *window() const { return m_window; }

    // Opens the main window as it was left, or at its default size.
    void show();
    // Brings the main window forward (opening it again if it was closed),
    // as another start of the application asks.
    void activate();
    // Starts in the panel without a window where the desktop has a panel
    // (once the session bus has said so, within a moment), with the window
    // otherwise.
    void startInBackground();

    // None until the window's first frame (or a start in the background).
    PanelItem *panelItem() const { return m_panelItem; }
    // Closing the window hides it: the settings ask for it and the item is on the panel.
    bool closingKeepsRunning() const;

Q_SIGNALS:
    // The main window's content is on screen (RootView::appeared), each time one is made.
    void windowAppeared();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void joinDesktop();
    void startupLoad();
    void saveWindowState();
    void askColorScheme();
    void applyColorScheme();
    void hideToPanel();
    void toggleWindow();
    void showSection(AppSection section);
    void panelChanged();

    AppViewModel *m_viewModel;
    OpenURL m_openURL;
    bool m_started = false;
    QPointer<RootView> m_window;
    // Writes the window's state a moment after it last moved, was resized or
    // maximised, so that a session that ends by any route keeps it.
    QTimer *m_windowStateWrite;
    // Asked as the window is made (or the desktop joined in the background).
    ColorSchemePortal *m_colorScheme = nullptr;
    // Made with the window's first frame, or at once in the background (joinDesktop).
    PanelHost *m_panelHost = nullptr;
    PanelItem *m_panelItem = nullptr;
    DockCount *m_dockCount = nullptr;
    // The first load ran without a window; the window's first frame doesn't start another.
    bool m_loadedWithoutWindow = false;
    // The window has been hidden in the panel once: the user was told where it went.
    bool m_toldWhereItWent = false;
    // How long the window stays hidden after the panel has gone, for a panel that restarts.
    QTimer *m_panelGone;
    DesktopNotifications *m_notifications = nullptr;
    NewEntryNotifier *m_notifier = nullptr;
};
