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
