#include "ui/mainwindow.h"
#include "ui/screenfit.h"
#include "ui/singleinstance.h"
#include "ui/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    prepareApplication();
    QApplication app(argc, argv);
    const QString appDir = setUpApplication(app);
    SingleInstance instance(appDir);
    if (const auto outcome = instance.claimOrExplain(); outcome != SingleInstance::Outcome::First)
        return outcome == SingleInstance::Outcome::Failed ? 1 : 0;

    MainWindow window(appDir);
    fitToScreen(&window, window.size());
    instance.raiseOnRequest(&window);
    window.show();
    return app.exec();
}
