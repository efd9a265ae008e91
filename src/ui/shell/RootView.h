#pragma once

#include "model/AppSection.h"
#include "ui/wiring/LinkOpener.h"

#include <QWidget>

class Announcer;
class AppViewModel;
class PanelHost;
class QLabel;
class QProgressBar;
class QSplitter;
class QToolButton;
class QVBoxLayout;
class RefreshControl;
class Screen;
class SeenTracker;
class Sidebar;

// The window's frame: the sidebar with the places of the application
// (`Sidebar`) beside a detail area that shows the chosen place's screen, the
// dashboard until a row is chosen. Above the detail area a slim toolbar shows
// the screen's title and, for screens that offer it, the refresh control
// (`RefreshControl`, which also tells screen readers what loads do). A
// section's screen in front of the user marks its new entries seen
// (`SeenTracker`); the sidebar counts them. Its keys
// are in `Shortcuts`; the arrow keys move through the sidebar.
//
// The shell keeps nothing but the widgets: the chosen row is the list's
// selection, and every screen reads the one shared application state.
class RootView : public QWidget
{
    Q_OBJECT

public:
    RootView(AppViewModel *viewModel, OpenURL openURL, QWidget *parent = nullptr);

    Screen *currentScreen() const { return m_screen; }
    // The place the detail area shows: "dashboard", a section's raw value or
    // "settings".
    QString place() const;
    // Chooses the sidebar's row of `place`; false, and nothing changes, for
    // a place the window does not have.
    bool showPlace(const QString &place);
    bool isRefreshing() const;
    // Brings the window forward on the section's screen with the entry `id`
    // current and in view (the section alone when it has no such entry).
    void showEntry(AppSection section, const QString &id);
    // What Settings asks whether the desktop has a panel.
    void setPanelHost(PanelHost *host);
    // Whether the desktop can show notifications, for Settings to say.
    void setNotificationsAvailable(bool available);

    // Reloads the state when the shown screen offers a refresh and no refresh
    // of this window is running; the control is busy until the load returns.
    void refresh();
    // Marks every new entry as seen, and says so.
    void markAllSeen();
    // When the section shown counts as seen.
    SeenTracker *seenTracker() const { return m_seen; }

Q_SIGNALS:
    // The content is on screen: once, a turn after the window's first frame
    // was painted (or, should it never be painted, a while after it was
    // first shown).
    void appeared();
    void refreshFinished();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *makeToolbar();
    void showScreenOf(const QString &place);
    void openSettingsAtAddress();
    void updateChrome();
    void updateIcons();
    void announceAppearance();
    void showNewCounts();

    AppViewModel *m_viewModel;
    OpenURL m_openURL;
    QSplitter *m_splitter = nullptr;
    Sidebar *m_sidebar = nullptr;
    QWidget *m_detail = nullptr;
    QVBoxLayout *m_detailLayout = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_refreshButton = nullptr;
    QProgressBar *m_busy = nullptr;
    Screen *m_screen = nullptr;
    Announcer *m_announcer = nullptr;
    RefreshControl *m_refresh = nullptr;
    SeenTracker *m_seen = nullptr;
    bool m_shown = false;
    bool m_appeared = false;
    PanelHost *m_panelHost = nullptr;
    bool m_notificationsAvailable = true;
};
