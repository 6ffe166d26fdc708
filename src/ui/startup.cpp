/*
 * Carries the program from before the application object exists to a window in front.
 * prepareApplication puts holdWhileStarting in place of Qt's message handler, and
 * setUpApplication, called once the application is made, puts the old handler back and passes on
 * what was held. After that, claimOrAsk decides whether this run may show its form. The held
 * messages and the earlier handler are shared through file-level variables, with heldLock guarding
 * the list.
 */
#include "ui/startup.h"

#include "export/pdffont.h"
#include "run/instanceguard.h"
#include "ui/appdir.h"
#include "ui/prompts.h"
#include "ui/theme.h"
#include "ui/translations.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QWidget>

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
    // Copies, because QMessageLogContext carries bare pointers that need not outlive the handler
    // call.
    QByteArray file, function, category;
    int line;
    QString text;
};
QtMessageHandler qtHandler = nullptr;
std::vector<HeldMessage> held;
// Qt may call a message handler from any thread, so every access to held takes this lock.
std::mutex heldLock;

void releaseMessages()
{
    // The handler goes back before the lock is taken: a message raised while the held ones are
    // passed on then reaches qtHandler, not holdWhileStarting, which would wait for a lock this
    // thread already owns.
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
            // The failed connection is reported in a message ahead of the fatal one, so the reason
            // is looked for among those already held.
            if (message.text.contains(QLatin1String("could not connect to display"))) {
                std::fputs("没有可显示窗口的桌面：请登录桌面后再打开本程序，或用 xvfb-run ./run 试用。\n"
                           "No desktop to show the window on: log in to a desktop and start the program again, "
                           "or try it with xvfb-run ./run.\n",
                           stderr);
                // Ends the process without running static destructors or exit handlers, and before
                // the handler could return to Qt, which aborts after a fatal message.
                std::_Exit(1);
            }
        }
    }
    held.push_back({type, context.file, context.function, context.category, context.line, text});
    // releaseMessages takes the same lock, which is not recursive. On a fatal message it has to
    // run here, as Qt aborts once this handler returns; the fatal text was added last and so is
    // printed last.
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

// A variable set to an empty value also counts as set and is left as it is.
void avoidOpenGl(HostSystem system)
{
    // The windows platform loads no OpenGL for widgets.
    if (system != HostSystem::Windows && !qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

QString setUpApplication(QApplication &app)
{
    // Comes first, so that messages from the steps below go straight out, after the held ones and
    // in order.
    releaseMessages();
    useChineseForQtTexts(app);
    registerPdfFont(pdfFontFiles());
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/app.png")));
    applyTheme(app);
    return applicationDir();
}

bool claimOrAsk(InstanceGuard &guard, const QString &ownDraft, int patienceMs)
{
    // Only Unanswered goes on to the question; the other outcomes settle the result without
    // asking.
    switch (guard.claim(patienceMs)) {
    case InstanceGuard::Outcome::First:
        return true;
    case InstanceGuard::Outcome::HandedOver:
        return false;
    case InstanceGuard::Outcome::Unanswered:
        break;
    }
    // The three paths go into one arg call, which fills %1, %2 and %3 together. With chained
    // calls, a folder whose name contains "%2" would have the draft's path put into it.
    const QString text = Prompts::bilingual(
        QStringLiteral("这个文件夹里的资料似乎正由另一个窗口使用，但它没有回应：\n%1\n\n"
                       "那个窗口可能正忙，或者已经停住。请在任务栏或窗口列表里找标题为“Wendrel App”的窗口："
                       "找到了，就按“退出”，回到那个窗口继续填写；它若一直没有反应，可以在任务管理器或系统监视器里"
                       "看有没有仍在运行的 hkjobform。\n\n"
                       "确定没有别的窗口时，才选“仍然打开”。那样打开的窗口不动另一个窗口的资料，"
                       "它尚未提交的内容另存在自己的草稿里：\n%2\n\n锁定文件：\n%3\n")
            .arg(QDir::toNativeSeparators(QDir::cleanPath(guard.folder())), QDir::toNativeSeparators(ownDraft),
                 QDir::toNativeSeparators(guard.lockPath())),
        QStringLiteral("Another window seems to be using the data in this folder, but it does not answer. It may be "
                       "busy or stuck. Look in the taskbar or window list for a window titled \u201cWendrel "
                       "App\u201d: if there is one, quit here and go on there; if it stays stuck, a task manager or "
                       "system monitor shows whether hkjobform still runs. Open anyway only when there is no other "
                       "window: the window it opens leaves the other window's files alone and keeps its own "
                       "unsubmitted work in a draft of its own."));
    // Enter and Escape take 退出: only a deliberate choice opens a second window.
    const int choice
        = Prompts::ask(nullptr, QStringLiteral("文件夹可能正在使用"), text,
                       {{QStringLiteral("退出"), Prompts::Role::Reject, QStringLiteral("Quit")},
                        {QStringLiteral("仍然打开"), Prompts::Role::Destructive, QStringLiteral("Open anyway")}});
    // Buttons count from 0 in the order listed, so 1 is 仍然打开; whatever else comes back leaves the
    // guard untouched and opens nothing.
    if (choice != 1)
        return false;
    guard.openAnyway();
    return true;
}

void bringForward(QWidget *window)
{
    if (window) {
        // Clears the minimized bit alone, so a maximized window comes back maximized.
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->activateWindow();
    }
    // A question that is open belongs in front of its window, also one asked
    // while the window is still being built (the draft, a failed load).
    if (QWidget *modal = QApplication::activeModalWidget()) {
        // Raised after the window, which would otherwise end up on top of it.
        modal->raise();
        modal->activateWindow();
    }
}
