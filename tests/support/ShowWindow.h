#pragma once

class QWidget;

// Shows `window` at the application's default window size and waits until
// the window system has exposed it; false when it never was.
bool showWindow(QWidget &window);
