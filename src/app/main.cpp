#include "app/OrvaneERPApp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    OrvaneERPApp app;
    app.show();
    return application.exec();
}
