#include "app/Shutdown.h"

#include "net/APIClient.h"

#include <QThreadPool>

#include <cstdio>
#include <cstdlib>

int Shutdown::finish(int code)
{
    // The window's state and every setting are on disk by now.
    QThreadPool::globalInstance()->waitForDone();
    if (APIClient::readerPool()->activeThreadCount() > 0) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
