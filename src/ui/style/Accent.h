#pragma once

#include <QColor>

// The colour that marks the application beside its name and version: sRGB
// 244, 81, 30, a deep orange. Created once; every caller gets the same colour.
// It lives with the screens because only they draw.
namespace Theme {

QColor accent();

} // namespace Theme
