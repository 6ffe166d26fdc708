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

QString setUpApplication(QApplication &app)
{
    useChineseForQtTexts(app);
    registerPdfFont(pdfFontFiles());
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/app.png")));
    applyTheme(app);
    return applicationDir();
}

bool claimOrAsk(InstanceGuard &guard, const QString &ownDraft, int patienceMs)
{
    switch (guard.claim(patienceMs)) {
    case InstanceGuard::Outcome::First:
        return true;
    case InstanceGuard::Outcome::HandedOver:
        return false;
    case InstanceGuard::Outcome::Unanswered:
        break;
    }
    const QString text
        = QStringLiteral(
              "这个文件夹里的资料似乎正由另一个窗口使用，但它没有回应：\n%1\n\n"
              "那个窗口可能正忙，或者已经停住。请在任务栏或窗口列表里找标题为“Wendrel App”的窗口："
              "找到了，就按“退出”，回到那个窗口继续填写；它若一直没有反应，可以在任务管理器或系统监视器里看有没有"
              "仍在运行的 hkjobform。\n\n"
              "确定没有别的窗口时，才选“仍然打开”。那样打开的窗口不动另一个窗口的资料，"
              "它尚未提交的内容另存在自己的草稿里：\n%2\n\n锁定文件：\n%3\n\n"
              "Another window seems to be using the data in this folder, but it does not answer. It may be busy or "
              "stuck. Look in the taskbar or window list for a window titled \u201cWendrel App\u201d: if there is "
              "one, choose 退出 (Quit) and go on there; if it stays stuck, a task manager or system monitor shows "
              "whether hkjobform still runs. Choose 仍然打开 (Open anyway) only when there is no other window: the "
              "window it opens leaves the other window's files alone and keeps its own unsubmitted work in a draft "
              "of its own.")
              .arg(QDir::toNativeSeparators(QDir::cleanPath(guard.folder())), QDir::toNativeSeparators(ownDraft),
                   QDir::toNativeSeparators(guard.lockPath()));
    // Enter and Escape take 退出: only a deliberate choice opens a second window.
    const int choice = Prompts::ask(
        nullptr, QStringLiteral("文件夹可能正在使用"), text,
        {{QStringLiteral("退出"), Prompts::Role::Reject}, {QStringLiteral("仍然打开"), Prompts::Role::Destructive}});
    if (choice != 1)
        return false;
    guard.openAnyway();
    return true;
}

void bringForward(QWidget *window)
{
    if (window) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->activateWindow();
    }
    // A question that is open belongs in front of its window, also one asked
    // while the window is still being built (the draft, a failed load).
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}
