#include "ui/startup.h"

#include "export/pdffont.h"
#include "ui/appdir.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

void prepareApplication()
{
    enableHighDpiScaling();
    avoidOpenGl();
}

void avoidOpenGl(HostSystem system)
{
    // The windows platform loads no OpenGL for widgets.
    if (system != HostSystem::Windows && !qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

bool setUpApplication(QApplication &app, QString *appDir)
{
    *appDir = applicationDir(QCoreApplication::arguments().value(0), QDir::currentPath(),
                             QCoreApplication::applicationFilePath());
    registerPdfFont(pdfFontPath());
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/app.png")));
    applyTheme(app);
    return true;
}
