#pragma once

#include "ui/wiring/LinkOpener.h"

#include <QWidget>

class Announcer;
class AppViewModel;
class QLabel;
class QListWidget;
class QProgressBar;
class QSplitter;
class QToolButton;
class QVBoxLayout;
class Screen;

// The window's content: a sidebar with the places of the application
// (Dashboard, the four sections, Settings) beside a detail area that shows the
// chosen place's screen, the dashboard until a row is chosen. Above the
// detail area a slim toolbar shows the screen's title and, for screens that
// offer it, the refresh control (also on F5 and Ctrl+R). Ctrl+1 to Ctrl+6
// choose the sidebar's rows and Ctrl+, the settings; the arrow keys move
// through the sidebar. Ctrl+W closes the window and Ctrl+Q quits.
//
// What changes without the focus moving (a load starting, going offline,
// coming back) is announced to screen readers; a place chosen by its
// shortcut is read as the sidebar's current row.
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
    QString place() const { return m_place; }
    // Chooses the sidebar's row of `place`; false, and nothing changes, for
    // a place the window does not have.
    bool showPlace(const QString &place);
    bool isRefreshing() const { return m_refreshing; }

    // Reloads the state when the shown screen offers a refresh and no refresh
    // of this window is running; the control is busy until the load returns.
    void refresh();

Q_SIGNALS:
    // The content is on screen: once, a turn after the window's first frame
    // was painted (or, should it never be painted, a while after it was
    // first shown).
    void appeared();
    void refreshFinished();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *makeSidebar();
    QWidget *makeToolbar();
    void installShortcuts();
    void showDestination(const QString &destination);
    void chooseRow(int row);
    void openSettingsAtAddress();
    void announceLoads();
    void setRefreshing(bool refreshing);
    void finishRefreshOnceLoaded();
    void updateChrome();
    void updateIcons();
    void announceAppearance();

    AppViewModel *m_viewModel;
    OpenURL m_openURL;
    quint64 m_seenFinishedLoads = 0; // loads whose outcome the announcements have taken in
    QSplitter *m_splitter = nullptr;
    QWidget *m_sidebarColumn = nullptr;
    QListWidget *m_sidebar = nullptr;
    QWidget *m_detail = nullptr;
    QVBoxLayout *m_detailLayout = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_refreshButton = nullptr;
    QProgressBar *m_busy = nullptr;
    Screen *m_screen = nullptr;
    QString m_place;
    Announcer *m_announcer = nullptr;
    // A load was said to run and its end is still to be said.
    bool m_loadAnnounced = false;
    bool m_refreshFinishing = false;
    bool m_refreshing = false;
    bool m_shown = false;
    bool m_appeared = false;
};
