#pragma once

#include "state/AppViewModel.h"
#include "ui/shell/RootView.h"
#include "ui/wiring/LinkOpener.h"

#include <QObject>
#include <QPointer>
#include <QSize>

class ColorSchemePortal;
class QTimer;

// The application: the one state object for the whole process and its main
// window, which shows the navigation shell, tinted with the accent colour,
// light or dark as the desktop prefers.
// Once the window has been shown, the kept snapshot (when the settings ask
// for one) is shown and one load starts; from then on the refresh timer and
// the network's return may load again. The program adds no menus; the window
// has every shortcut.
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startupLoad();
    void saveWindowState();
    void applyColorScheme();

    AppViewModel *m_viewModel;
    OpenURL m_openURL;
    bool m_started = false;
    QPointer<RootView> m_window;
    // Writes the window's state a moment after it last moved, was resized or
    // maximised, so that a session that ends by any route keeps it.
    QTimer *m_windowStateWrite;
    ColorSchemePortal *m_colorScheme = nullptr;
};
