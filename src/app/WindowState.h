#pragma once

#include <QRect>
#include <QString>

#include <optional>

class QSettings;
class RootView;

// The main window as the user left it: its size and place on the desktop and
// whether it was maximised. Kept in the settings file in a group of its own,
// apart from the backend address, and restored at the next start within the
// screens that are there then. Which place the window showed is not kept:
// every start opens on the dashboard with no sidebar row chosen.
namespace WindowState {

// Writes the window's state; its normal geometry when it is maximised.
void save(QSettings &settings, const RootView &window);

// Gives the window its stored size, position and maximised state (before it
// is shown). Returns false when nothing usable was stored.
bool restore(const QSettings &settings, RootView &window);

// A first window's size: `preferred` made to fit the available area of the
// screen it opens on, with room for the window manager's frame, whatever
// the scale.
QSize firstSize(const QSize &preferred);

// `stored` moved and shrunk as little as needed to lie within `available`
// less `margins`. Nothing when either is empty.
std::optional<QRect> fitted(const QRect &stored, const QRect &available, const QMargins &margins = {});

} // namespace WindowState
