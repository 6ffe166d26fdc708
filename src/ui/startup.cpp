/*
 * Start-up runs in two halves, process-wide Qt settings before the QApplication is made and work
 * on the live object after.
 */
#include "ui/startup.h"

#include "export/pdffont.h"
#include "ui/appdir.h"
#include "ui/theme.h"
#include "ui/translations.h"

#include <QApplication>
#include <QIcon>

void prepareApplication()
{
    enableHighDpiScaling();
    avoidOpenGl();
}

// A variable that is set but empty also counts as set, so it is left as it is.
void avoidOpenGl(HostSystem system)
{
    // The windows platform loads no OpenGL for widgets.
    if (system != HostSystem::Windows && !qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

QString setUpApplication(QApplication &app)
{
    useChineseForQtTexts(app);
    registerPdfFont(pdfFontFiles());
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/app.png")));
    applyTheme(app);
    return applicationDir();
}
