/*
 * Sizes widgets before showing them, so that they first appear at that size, then waits for their
 * exposure.
 */
#include "ShowWindow.h"

#include "app/OrvaneERPApp.h"

#include <QTest>
#include <QWidget>

bool showWindow(QWidget &window)
{
    window.resize(OrvaneERPApp::defaultWindowSize);
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

bool showScreen(QWidget &screen, QSize size)
{
    screen.resize(size);
    screen.show();
    return QTest::qWaitForWindowExposed(&screen);
}
