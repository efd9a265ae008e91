/*
 * Carries the main window's rectangle and maximised flag from one run to the next through the
 * settings. Restoring picks the screen that overlaps the stored rectangle most and fits the
 * rectangle into that screen's available area, so a changed screen layout still gives a reachable
 * place. A first window goes through the same fitting on the primary screen. No state is held here
 * between calls.
 */
#include "app/WindowState.h"

#include "stores/SettingsKeys.h"
#include "ui/shell/RootView.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <algorithm>

namespace {

// Room left for a frame the window manager adds around a first window.
constexpr QMargins frameAllowance(8, 40, 8, 8);

// The screen that shows most of `rect`, or the primary screen when none
// shows any of it (the screen it was on is gone).
QScreen *screenFor(const QRect &rect)
{
    QScreen *best = QGuiApplication::primaryScreen();
    qint64 bestArea = 0;
    for (QScreen *screen : QGuiApplication::screens()) {
        // A screen apart from `rect` gives an empty intersection of area 0, which the strict
        // comparison rejects; on a tie the earlier screen stays.
        const QRect shared = screen->availableGeometry().intersected(rect);
        const qint64 area = qint64(shared.width()) * shared.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best;
}

// A key of the window's group, as read without entering the group.
QString inGroup(QLatin1StringView key)
{
    return SettingsKeys::windowGroup + u'/' + key;
}

} // namespace

void WindowState::save(QSettings &settings, const RootView &window)
{
    // Full screen is stored as maximised, so such a window comes back maximised.
    const bool maximized = window.isMaximized() || window.isFullScreen();
    QRect geometry = maximized ? window.normalGeometry() : window.geometry();
    if (geometry.isEmpty())
        geometry = window.geometry();
    settings.beginGroup(SettingsKeys::windowGroup);
    settings.setValue(SettingsKeys::windowGeometry, geometry);
    settings.setValue(SettingsKeys::windowMaximized.key, maximized);
    settings.remove(SettingsKeys::windowPlace);
    settings.endGroup();
    settings.sync();
}

bool WindowState::restore(const QSettings &settings, RootView &window)
{
    const QVariant storedGeometry = settings.value(inGroup(SettingsKeys::windowGeometry));
    // A hand-edited value of another kind counts as none.
    if (storedGeometry.typeId() != QMetaType::QRect)
        return false;
    const QRect stored = storedGeometry.toRect();
    QScreen *screen = screenFor(stored);
    if (!screen)
        return false;
    const std::optional<QRect> geometry = fitted(stored, screen->availableGeometry());
    if (!geometry)
        return false;
    // Set before the maximised state, so that un-maximising has this rectangle to return to.
    window.setGeometry(*geometry);
    if (settings.value(inGroup(SettingsKeys::windowMaximized.key), SettingsKeys::windowMaximized.defaultValue).toBool())
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    return true;
}

QSize WindowState::firstSize(const QSize &preferred)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return preferred;
    const QRect available = screen->availableGeometry();
    // On a 1920 by 1080 area the allowance leaves 1904 by 1032, so a preferred 2000 by 900 becomes
    // 1904 by 900.
    return fitted(QRect(available.topLeft(), preferred), available, frameAllowance)
        .value_or(QRect(QPoint(), preferred))
        .size();
}

std::optional<QRect> WindowState::fitted(const QRect &stored, const QRect &available, const QMargins &margins)
{
    const QRect room = available.marginsRemoved(margins);
    if (stored.isEmpty() || room.isEmpty())
        return std::nullopt;
    QRect rect = stored;
    rect.setWidth(std::min(rect.width(), room.width()));
    rect.setHeight(std::min(rect.height(), room.height()));
    // The shrinking above keeps the upper bound from falling below the lower, which std::clamp
    // requires. QRect::right() is left + width - 1, hence the + 1: in a room from 0 to 1919, a
    // window 800 wide stored at 1500 moves to 1120.
    rect.moveLeft(std::clamp(rect.left(), room.left(), room.right() - rect.width() + 1));
    rect.moveTop(std::clamp(rect.top(), room.top(), room.bottom() - rect.height() + 1));
    return rect;
}
