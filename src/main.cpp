#include "export/pdffont.h"
#include "ui/appdir.h"
#include "ui/mainwindow.h"
#include "ui/screenfit.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

int main(int argc, char *argv[])
{
    enableHighDpiScaling();
    QApplication app(argc, argv);
    const QString appDir = applicationDir(QCoreApplication::arguments().value(0), QDir::currentPath(),
                                          QCoreApplication::applicationFilePath());
    registerPdfFont(pdfFontFiles());
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/app.png")));
    applyTheme(app);

    MainWindow window(appDir);
    fitToScreen(&window, window.size());
    window.show();
    return app.exec();
}
