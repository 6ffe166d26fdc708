#include "run/endsignals.h"
#include "run/instanceguard.h"
#include "storage/workmodel.h"
#include "ui/mainwindow.h"
#include "ui/screenfit.h"
#include "ui/startup.h"

#include <QApplication>

#include <memory>

int main(int argc, char *argv[])
{
    holdEndSignals();
    prepareApplication();
    QApplication app(argc, argv);
    const QString appDir = setUpApplication(app);
    InstanceGuard guard(appDir);
    MainWindow *shown = nullptr;
    guard.onRaiseRequest([&] { bringForward(shown); });
    // Ended by a signal, the program does what a log-off that allows no
    // question does. It ends at once: a box that is open must not go on to
    // act on an answer nobody gave.
    onEndSignal(&app, [&] {
        if (shown)
            shown->endSession([] { return false; });
        guard.release();
        endAsSignalled();
    });
    const QString dataFile = dataFileIn(appDir);
    if (!claimOrAsk(guard, openedAnywayDraftBeside(dataFile)))
        return 0;

    QString draft = openedAnywayDraftBeside(dataFile);
    if (!guard.opensBeside()) {
        if (!guard.openedAnywayRuns())
            takeInOpenedAnywayDraft(dataFile);
        draft = draftBeside(dataFile);
    }
    const auto window = std::make_unique<MainWindow>(appDir, draft);
    shown = window.get();
    QObject::connect(window.get(), &MainWindow::ended, &guard, &InstanceGuard::release);
    window->noteUnguardedFolder(guard.lockPlaceTrouble());
    fitToScreen(window.get(), window->size());
    window->show();
    return app.exec();
}
