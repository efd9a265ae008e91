#pragma once

#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

// The application's own icon set, named like the icons the screens ask for
// ("shippingbox", "gearshape", ...). The icons are single-colour drawings that
// take the colour they are drawn in.
namespace Icons {

// Whether the set has an icon of this name.
bool has(const QString &systemName);

// An icon tinted from the palette: window text normally, highlighted text when
// selected, the disabled text colour when disabled. Sharp at any size and
// device pixel ratio. An unknown name gives a null icon, which draws nothing.
QIcon icon(const QString &systemName, const QPalette &palette);

// The icon at `size` (device-independent pixels) in `colour`. An unknown name
// gives a transparent pixmap of that size. Each drawing is made once and kept
// (the set is small), so repainting an icon does not read its file again.
QPixmap pixmap(const QString &systemName, QSize size, const QColor &colour, qreal devicePixelRatio = 1.0);

// Starts drawing these icons on the thread pool, for a `pixmap` call with the
// same arguments to find ready, for instance while a window is being built
// before its first frame. Drawings already made or under way are not started
// again; a `pixmap` call for one under way waits for it.
void prepare(const QStringList &systemNames, QSize size, const QColor &colour, qreal devicePixelRatio = 1.0);
// The same for the drawings `icon(name, palette)` shows in its normal state.
void prepareForPalette(const QStringList &systemNames, QSize size, const QPalette &palette, qreal devicePixelRatio);

} // namespace Icons
