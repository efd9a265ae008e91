// single-instance-probe KEY run|crash
//
// A minimal application around SingleInstance, for the tests: prints its role
// ("primary", "secondary", "unreachable"). As the primary, "run" waits for an
// activation, prints "activated" and ends; "crash" dies on the spot without
// releasing anything, as a crashed application would.

#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return 2;

    SingleInstance instance(arguments.at(1));
    const SingleInstance::Role role = instance.start();
    const char *name = role == SingleInstance::Role::primary ? "primary"
        : role == SingleInstance::Role::secondary            ? "secondary"
                                                             : "unreachable";
    std::printf("%s\n", name);
    std::fflush(stdout);
    if (role != SingleInstance::Role::primary)
        return role == SingleInstance::Role::secondary ? 0 : 1;
    if (arguments.at(2) == u"crash"_s)
        ::_exit(9);

    QObject::connect(&instance, &SingleInstance::activationRequested, &application, [] {
        std::printf("activated\n");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    // Never outlive the test that started it.
    QTimer::singleShot(30'000, &application, [] { QCoreApplication::exit(3); });
    return application.exec();
}
