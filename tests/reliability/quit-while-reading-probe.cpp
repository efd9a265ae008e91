// The application in its own process, closed while its first snapshot is
// being read: the window closes as soon as a read runs on the reader's
// threads. Prints "reading" then, or "no read seen" when the load ended
// without one, and "closed" once the event loop has returned.

#include "app/OrvaneERPApp.h"
#include "app/Shutdown.h"
#include "net/APIClient.h"

#include <QApplication>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);

    int code = 0;
    {
        OrvaneERPApp app;
        app.show();
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &app, [&app, &watch] {
            const bool reading = APIClient::readerPool()->activeThreadCount() > 0;
            const bool ended = app.viewModel()->hasLoaded() && !app.viewModel()->isAnyLoadRunning();
            if (!reading && !ended)
                return;
            watch.stop();
            std::printf(reading ? "reading\n" : "no read seen\n");
            app.window()->close();
        });
        watch.start(1);
        code = QApplication::exec();
    }
    std::printf("closed\n");
    std::fflush(stdout);
    return Shutdown::finish(code);
}
