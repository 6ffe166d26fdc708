#include "export/pdffont.h"
#include "ui/appdir.h"
#include "ui/mainwindow.h"
#include "ui/screenfit.h"
#include "ui/singleinstance.h"
#include "ui/theme.h"
#include "ui/translations.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    enableHighDpiScaling();
    QApplication app(argc, argv);
    useChineseForQtTexts(app);
    const QString appDir = applicationDir();
    registerPdfFont(pdfFontFiles());
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/app.png")));
    applyTheme(app);
    SingleInstance instance(appDir);
    if (const auto outcome = instance.claimOrExplain(); outcome != SingleInstance::Outcome::First)
        return outcome == SingleInstance::Outcome::Failed ? 1 : 0;

    MainWindow window(appDir);
    fitToScreen(&window, window.size());
    instance.raiseOnRequest(&window);
    window.show();
    return app.exec();
}
