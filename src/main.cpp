#include "ui/endrequest.h"
#include "ui/mainwindow.h"
#include "ui/screenfit.h"
#include "ui/singleinstance.h"
#include "ui/startup.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char *argv[])
{
    prepareApplication();
    QApplication app(argc, argv);
    const QString appDir = setUpApplication(app);
    SingleInstance instance(appDir);
    switch (instance.claimOrExplain()) {
    case SingleInstance::Outcome::First:
        break;
    case SingleInstance::Outcome::Refused:
        return 1;
    default:
        return 0;
    }

    // Ended by a signal, the program does what a log-off that allows no
    // question does. It ends at once: a box that is open must not go on to
    // act on an answer nobody gave.
    MainWindow *ready = nullptr;
    onEndRequest(&app, [&] {
        if (ready)
            ready->endSession([] { return false; });
        instance.release();
        std::_Exit(0);
    });
    MainWindow window(appDir);
    ready = &window;
    fitToScreen(&window, window.size());
    instance.raiseOnRequest(&window);
    window.show();
    return app.exec();
}
