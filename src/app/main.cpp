#include "app/CommandLine.h"
#include "app/MemoryPolicy.h"
#include "app/OrvaneERPApp.h"
#include "app/QuitSignals.h"
#include "app/Shutdown.h"
#include "app/SingleInstance.h"
#include "app/Translations.h"
#include "identity/AppIdentity.h"
#include "stores/AppSettings.h"
#include "ui/shell/Accessibility.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The application, from the single-instance check to the end of its event
// loop; its objects are gone when this returns.
int run(bool background)
{
    // A session that ends the process by a signal quits it as Ctrl+Q does,
    // also while it is still starting.
    const QuitSignals onSignal;
    // One process per settings file: a second start brings the running
    // window forward instead.
    SingleInstance instance(SingleInstance::keyForSettingsFile(AppSettings::openStore()->fileName()));
    switch (instance.start()) {
    case SingleInstance::Role::primary:
        break;
    case SingleInstance::Role::secondary:
        return 0;
    case SingleInstance::Role::unreachable:
        std::fprintf(stderr, "%s\n",
                     qPrintable(QCoreApplication::translate("main",
                                                            "Orvane ERP is already running but does not respond. "
                                                            "Close it and start it again.")));
        return 1;
    }

    OrvaneERPApp app;
    QObject::connect(&instance, &SingleInstance::activationRequested, &app, &OrvaneERPApp::activate);
    // The window icon is a drawing, rendered at every size the desktop may
    // use: that waits until the window's first frame is on screen. Every
    // window, this one included, then takes it as its icon.
    QObject::connect(
        &app, &OrvaneERPApp::windowAppeared, &app, [] { QApplication::setWindowIcon(QIcon(u":/app/app-icon.svg"_s)); },
        Qt::SingleShotConnection);
    if (background)
        app.startInBackground();
    else
        app.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    // The program's own options are answered before anything opens a
    // display: --help and --version work on a console without one.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine::Result command = CommandLine::parse(arguments);
    if (command.action != CommandLine::Action::run) {
        // An application object without a window system, for the
        // translations of the usage.
        QCoreApplication console(argc, argv);
        Translations::install();
        return CommandLine::answer(command);
    }

    MemoryPolicy::apply();

    // The window's class (its instance part) carries the application id, so
    // that desktops match the window to its desktop entry.
    if (!qEnvironmentVariableIsSet("RESOURCE_NAME"))
        qputenv("RESOURCE_NAME", QByteArray(AppIdentity::appId.data(), AppIdentity::appId.size()));

    Accessibility::install();
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(AppIdentity::appId);
    // What screen readers call the application. The window's class stays as
    // above: it is what the desktop entry matches.
    QGuiApplication::setApplicationDisplayName(AppIdentity::displayName);
    Translations::install();

    return Shutdown::finish(run(command.background));
}
