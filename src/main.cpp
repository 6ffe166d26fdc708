#include "ui/mainwindow.h"
#include "ui/screenfit.h"
#include "ui/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    prepareApplication();
    QApplication app(argc, argv);
    QString appDir;
    if (!setUpApplication(app, &appDir))
        return 0;

    MainWindow window(appDir);
    fitToScreen(&window, window.size());
    window.show();
    return app.exec();
}
