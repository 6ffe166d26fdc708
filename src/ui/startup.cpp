#include "ui/startup.h"

#include "export/pdffont.h"
#include "ui/appdir.h"
#include "ui/theme.h"
#include "ui/translations.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

// Qt's messages while the application object is made, held until it exists:
// where it cannot be made for want of a display, the user reads one sentence
// saying what to do, not Qt's abort.
struct HeldMessage
{
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};
QtMessageHandler qtHandler = nullptr;
std::vector<HeldMessage> held;
std::mutex heldLock;

void releaseMessages()
{
    qInstallMessageHandler(qtHandler);
    const std::lock_guard<std::mutex> lock(heldLock);
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(message.file.constData(), message.line, message.function.constData(),
                                         message.category.constData());
        if (qtHandler)
            qtHandler(message.type, context, message.text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(message.type, context, message.text)));
    }
    held.clear();
}

void holdWhileStarting(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    std::unique_lock<std::mutex> lock(heldLock);
    if (type == QtFatalMsg) {
        // What Qt's X11 platform says, naming the display, before it gives up.
        for (const HeldMessage &message : held) {
            if (message.text.contains(QLatin1String("could not connect to display"))) {
                std::fputs("没有可显示窗口的桌面：请登录桌面后再打开本程序，或用 xvfb-run ./run 试用。\n"
                           "No desktop to show the window on: log in to a desktop and start the program again, "
                           "or try it with xvfb-run ./run.\n",
                           stderr);
                std::_Exit(1);
            }
        }
    }
    held.push_back({type, context.file, context.function, context.category, context.line, text});
    lock.unlock();
    if (type == QtFatalMsg)
        releaseMessages();
}

} // namespace

void prepareApplication()
{
    enableHighDpiScaling();
    avoidOpenGl();
    qtHandler = qInstallMessageHandler(holdWhileStarting);
}

void avoidOpenGl(HostSystem system)
{
    // The windows platform loads no OpenGL for widgets.
    if (system != HostSystem::Windows && !qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

QString setUpApplication(QApplication &app)
{
    releaseMessages();
    useChineseForQtTexts(app);
    registerPdfFont(pdfFontFiles());
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/app.png")));
    applyTheme(app);
    return applicationDir();
}
