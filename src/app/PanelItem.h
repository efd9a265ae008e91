#pragma once

#include "model/AppSection.h"

#include <QDateTime>
#include <QIcon>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class AppViewModel;
class PanelHost;
class QAction;
class QMenu;
class QSystemTrayIcon;

// The application's item on the desktop's panel: its icon with the number of
// new entries on it (grey while offline), a tooltip that says what is new and
// when the figures were loaded, and a menu that opens the window or a
// section, refreshes, marks everything seen and quits. On the panel only
// while the panel has a host (PanelHost); it comes back when one comes.
//
// The item is made only once a host is known to be there: Qt decides once
// per process, at the first item, whether it speaks to the panel over D-Bus.
class PanelItem : public QObject
{
    Q_OBJECT

public:
    PanelItem(AppViewModel *viewModel, PanelHost *host, QObject *parent = nullptr);
    ~PanelItem() override;

    // Puts the item on the panel once there is one, from now on: after the
    // window's first frame, or at once for a start without a window.
    void start();
    // The item is on the panel now.
    bool isShown() const { return m_shown; }
    QString toolTip() const { return m_toolTip; }

    // The tooltip's text: the application's name, and either that it is
    // offline or how many entries are new and when the figures were loaded
    // ("Orvane ERP — 3 new · updated 10:42"); the name alone before the
    // first load.
    static QString toolTipText(int newCount, bool offline, const std::optional<QDateTime> &updatedAt);
    // The icon at the panel's sizes, with `newCount` drawn on it; grey offline.
    static QIcon drawIcon(const QIcon &appIcon, int newCount, bool offline);

Q_SIGNALS:
    void shownChanged();
    // A click on the item: the window comes forward, or goes when it is in front.
    void toggleWindowRequested();
    void openWindowRequested();
    void sectionRequested(AppSection section);

private:
    void followHost();
    void makeItem();
    void buildMenu();
    void scheduleUpdate();
    void update();
    void loadFinished();

    AppViewModel *m_viewModel;
    PanelHost *m_host;
    QIcon m_appIcon;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon *m_item = nullptr;
    QAction *m_sectionActions[4] = {};
    QAction *m_markSeen = nullptr;
    bool m_started = false;
    bool m_shown = false;
    bool m_updatePending = false;
    // What the icon and the tooltip were last drawn for.
    std::optional<std::pair<int, bool>> m_drawnFor;
    QString m_toolTip;
    std::optional<QDateTime> m_updatedAt;
};
