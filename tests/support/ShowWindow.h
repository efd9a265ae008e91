#pragma once

#include <QSize>

class QWidget;

// Shows `window` at the application's default window size and waits until
// the window system has exposed it; false when it never was.
bool showWindow(QWidget &window);

// The same for one screen shown by itself, at `size`.
bool showScreen(QWidget &screen, QSize size = QSize(700, 500));
