// Types into the real window on the folder named by its argument without
// end, until it is killed, with the draft written as soon as the loop is idle,
// so that a kill at a random moment often falls in a draft's write.
// Prints one line after each complete draft, so that a watcher knows when
// the drafts are written. A draft found at start is restored.

#include "storage/workmodel.h"
#include "ui/mainwindow.h"
#include "ui/prompts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    Prompts::setAskHook([](const QString &, const QString &, const QList<Prompts::Choice> &) { return 0; });
    Prompts::setMessageHook([](Prompts::Kind, const QString &title, const QString &) {
        std::fprintf(stderr, "unexpected message %s\n", title.toLocal8Bit().constData());
        std::exit(1);
    });
    MainWindow window(QString::fromLocal8Bit(argv[1]));
    auto *work = window.findChild<WorkModel *>();
    work->setDraftDelay(0);
    QObject::connect(work, &WorkModel::draftWritten, [] {
        std::printf("draft\n");
        std::fflush(stdout);
    });
    auto *remarks = window.findChild<QTextEdit *>(QStringLiteral("remarks"));
    remarks->moveCursor(QTextCursor::End);
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [remarks] {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QApplication::sendEvent(remarks, &key);
        }
    });
    typing.start(0);
    return app.exec();
}
