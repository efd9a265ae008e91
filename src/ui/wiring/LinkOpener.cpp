#include "ui/wiring/LinkOpener.h"

#include <QDesktopServices>

OpenURL systemLinkOpener()
{
    // Whether the link could be opened is not looked at.
    return [](const QUrl &url) { QDesktopServices::openUrl(url); };
}
