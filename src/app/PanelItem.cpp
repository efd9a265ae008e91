/*
 * Keeps an icon, tooltip and menu in the desktop's panel in step with the application's state.
 * Nothing is made until start() has been called and the host reports a panel; followHost() then
 * creates the item once and afterwards only hides or shows it. Changes of state pass through
 * scheduleUpdate(), which gathers them into one update() that touches only what differs. Opening,
 * toggling and choosing a section leave as signals, while refreshing, marking as seen and quitting
 * are carried out directly from the menu.
 */
#include "app/PanelItem.h"

#include "state/AppViewModel.h"
#include "state/NewEntries.h"
#include "ui/views/OfflineBanner.h"
#include "ui/wiring/PanelHost.h"
#include "update/Theme.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTimer>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// What panels ask for: 16 to 24 pixels in most, up to 64 in large ones and on
// dense screens.
constexpr std::array iconSizes{16, 22, 24, 32, 48, 64};

// At most three characters for the badge: 99 stays "99", 100 becomes "99+".
QString countText(int count)
{
    return count > 99 ? u"99+"_s : QString::number(count);
}

void drawBadge(QPainter &painter, int size, int count)
{
    const QString text = countText(count);
    // A disc in the top right corner, wide enough for the digits.
    const qreal height = size * 0.56;
    // At size 22 the height is 12.32: one digit gets a circle of that width, two digits 17.25, and
    // "99+" would need 22.79, so it is capped at the icon's 22.
    const qreal width = std::min<qreal>(size, height * (text.size() <= 1 ? 1.0 : 0.5 + 0.45 * text.size()));
    const QRectF badge(size - width, 0, width, height);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xd3, 0x2f, 0x2f));
    painter.drawRoundedRect(badge, height / 2, height / 2);
    QFont font = QApplication::font();
    font.setBold(true);
    // Three characters take a smaller share of the height. At size 16 that share comes to 5
    // pixels, which the minimum raises to 6.
    font.setPixelSize(std::max(6, int(height * (text.size() > 2 ? 0.62 : 0.78))));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, text);
}

} // namespace

PanelItem::PanelItem(AppViewModel *viewModel, PanelHost *host, QObject *parent)
    : QObject(parent)
    , m_viewModel(viewModel)
    , m_host(host)
{
    // These may fire before start(): followHost() then returns at once, and scheduleUpdate() does
    // nothing while there is no item.
    connect(m_host, &PanelHost::presenceChanged, this, &PanelItem::followHost);
    connect(m_viewModel, &AppViewModel::objectWillChange, this, &PanelItem::scheduleUpdate);
    connect(m_viewModel, &AppViewModel::loadFinished, this, &PanelItem::loadFinished);
    connect(m_viewModel->newEntries(), &NewEntries::countsChanged, this, &PanelItem::scheduleUpdate);
}

void PanelItem::start()
{
    // Called again for each window that appears, and after a start in the background; only the
    // first call counts. The flag has to be set before followHost(), which returns without it.
    if (std::exchange(m_started, true))
        return;
    // A drawing: its icon engine is loaded with it.
    m_appIcon = QIcon(u":/app/app-icon.svg"_s);
    followHost();
}

PanelItem::~PanelItem()
{
    // The item goes before its menu.
    delete m_item;
}

// Offline wins over everything else, and before the first load that finished online the name
// stands alone, even if there are new entries.
QString PanelItem::toolTipText(int newCount, bool offline, const std::optional<QDateTime> &updatedAt)
{
    const QString name = Theme::appName();
    if (offline)
        return tr("%1 — offline").arg(name);
    if (!updatedAt)
        return name;
    // The time is kept in UTC, so it is converted before its date is compared: shortly after local
    // midnight the UTC date can still be yesterday's.
    const QDateTime local = updatedAt->toLocalTime();
    const QString when = local.date() == QDate::currentDate() ? QLocale().toString(local.time(), QLocale::ShortFormat)
                                                              : OfflineBanner::receivedWhen(*updatedAt);
    // tr() fills in %n first; the arg() with two strings then replaces both places in one pass, so
    // a percent sign in the name is not taken for a place marker.
    if (newCount > 0)
        return tr("%1 — %n new · updated %2", nullptr, newCount).arg(name, when);
    return tr("%1 — updated %2").arg(name, when);
}

QIcon PanelItem::drawIcon(const QIcon &appIcon, int newCount, bool offline)
{
    QIcon icon;
    for (const int size : iconSizes) {
        QPixmap pixmap = appIcon.pixmap(QSize(size, size), offline ? QIcon::Disabled : QIcon::Normal);
        if (pixmap.isNull()) {
            // Without a picture for this size the badge still needs something to be painted on.
            pixmap = QPixmap(size, size);
            pixmap.fill(Qt::transparent);
        }
        pixmap.setDevicePixelRatio(1);
        if (newCount > 0) {
            // The painter ends with this block, before the pixmap is handed to the icon.
            QPainter painter(&pixmap);
            drawBadge(painter, size, newCount);
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

void PanelItem::followHost()
{
    if (!m_started)
        return;
    bool shown = false;
    if (m_host->isPresent()) {
        makeItem();
        // A panel Qt can't reach (no D-Bus in its platform) shows nothing.
        shown = QSystemTrayIcon::isSystemTrayAvailable();
        if (shown) {
            // Hidden and shown again, the item registers afresh with a panel that restarted.
            m_item->hide();
            m_item->show();
        }
    } else if (m_item) {
        // Hidden, not deleted: the menu and the icon already drawn serve again when the panel
        // returns.
        m_item->hide();
    }
    // A panel that is replaced while the item counts as shown causes no signal, so listeners hear
    // only of real changes.
    if (shown != m_shown) {
        m_shown = shown;
        Q_EMIT shownChanged();
    }
}

void PanelItem::makeItem()
{
    if (m_item)
        return;
    // The order matters: update() writes to the menu's actions and returns early without an item,
    // so both must exist before it is called.
    buildMenu();
    m_item = new QSystemTrayIcon;
    m_drawnFor.reset();
    update();
    m_item->setContextMenu(m_menu.get());
    connect(m_item, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            Q_EMIT toggleWindowRequested();
        else if (reason == QSystemTrayIcon::MiddleClick)
            Q_EMIT openWindowRequested();
    });
}

void PanelItem::buildMenu()
{
    // Owned here, as the tray icon does not take ownership of its context menu.
    m_menu = std::make_unique<QMenu>();
    m_menu->setObjectName(u"panelMenu"_s);
    connect(m_menu->addAction(tr("Open %1").arg(Theme::appName())), &QAction::triggered, this,
            &PanelItem::openWindowRequested);
    AppViewModel *state = m_viewModel;
    // A load of the user's, as F5 starts it; it belongs to the state.
    connect(m_menu->addAction(tr("Refresh Now")), &QAction::triggered, state, [state] { state->load(); });
    m_menu->addSeparator();
    for (const AppSection section : AppSection::allCases()) {
        QAction *action = m_menu->addAction(section.title());
        connect(action, &QAction::triggered, this, [this, section] { Q_EMIT sectionRequested(section); });
        // Kept by section so that update() can put the count into the action's text.
        m_sectionActions[section.value()] = action;
    }
    m_markSeen = m_menu->addAction(tr("Mark All as Seen"));
    NewEntries *entries = m_viewModel->newEntries();
    connect(m_markSeen, &QAction::triggered, entries, [entries] { entries->markAllSeen(); });
    m_menu->addSeparator();
    connect(m_menu->addAction(tr("Quit")), &QAction::triggered, this, [] { QCoreApplication::quit(); });
}

void PanelItem::loadFinished()
{
    // A load that ends offline brought nothing newer, so the time of the last one that ended
    // online stays.
    if (!m_viewModel->isOffline())
        m_updatedAt = QDateTime::currentDateTimeUtc();
    scheduleUpdate();
}

void PanelItem::scheduleUpdate()
{
    // The item is tested first on purpose: were the flag set while there is no item, no timer
    // would ever clear it and later updates would be blocked. Nothing is lost by returning, as
    // makeItem() calls update() itself.
    if (!m_item || std::exchange(m_updatePending, true))
        return;
    // Announcements come before the state stores: read it a turn later, once for many.
    QTimer::singleShot(0, this, [this] {
        // Cleared before update(), so that a change announced during it schedules another turn.
        m_updatePending = false;
        update();
    });
}

void PanelItem::update()
{
    if (!m_item)
        return;
    const NewEntries *entries = m_viewModel->newEntries();
    const int total = entries->total();
    const bool offline = m_viewModel->isOffline();
    // Unchanged, the icon is not sent to the panel again.
    if (m_drawnFor != std::pair(total, offline)) {
        // An empty m_drawnFor differs from every pair, which is how makeItem() gets the first icon
        // drawn even for a total of 0 online.
        m_drawnFor = std::pair(total, offline);
        m_item->setIcon(drawIcon(m_appIcon, total, offline));
    }
    const QString toolTip = toolTipText(total, offline, m_updatedAt);
    if (toolTip != m_toolTip) {
        m_toolTip = toolTip;
        m_item->setToolTip(toolTip);
    }
    for (const AppSection section : AppSection::allCases()) {
        const int count = entries->count(section);
        // A section with three new entries reads as its title followed by "3 new"; at zero the
        // plain title comes back.
        const QString text = count > 0 ? tr("%1 — %n new", nullptr, count).arg(section.title()) : section.title();
        QAction *action = m_sectionActions[section.value()];
        if (action->text() != text)
            action->setText(text);
    }
    if (m_markSeen->isEnabled() != (total > 0))
        m_markSeen->setEnabled(total > 0);
}
