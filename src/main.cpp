#include "export/pdffont.h"
#include "ui/appdir.h"
#include "ui/mainwindow.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

int main(int argc, char *argv[])
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 does this by default; without it the fixed pixel sizes shrink on 150 % and 200 % displays.
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
#endif
    QApplication app(argc, argv);
    const QString appDir = applicationDir(QCoreApplication::arguments().value(0), QDir::currentPath(),
                                          QCoreApplication::applicationFilePath());
    registerPdfFont(QString::fromUtf8(FONT_PATH));
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/app.png")));
    applyTheme(app);

    MainWindow window(appDir);
    window.show();
    return app.exec();
}
