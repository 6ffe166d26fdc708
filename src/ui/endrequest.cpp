#include "ui/endrequest.h"

#include <QObject>

#ifndef Q_OS_WIN
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

std::function<void()> &endHandler()
{
    static std::function<void()> handler;
    return handler;
}

#ifdef Q_OS_WIN

// Console events reach only console programs; Windows ends a windowed one
// through the end of the session, which the window follows already.
void install(QObject *) {}

#else

int signalPipe[2] = {-1, -1};

// Only what is safe in a signal handler: the window's thread does the rest
// when the byte arrives.
void onSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(signalPipe[0], &byte, 1);
    errno = saved;
}

void install(QObject *context)
{
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [notifier] {
        char byte;
        if (read(signalPipe[1], &byte, 1) == 1 && endHandler()) {
            notifier->setEnabled(false);
            endHandler()();
        }
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        // A signal ignored from the start stays ignored: nohup, or a shell's
        // background job, asked for that.
        struct sigaction previous = {};
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

#endif

} // namespace

void onEndRequest(QObject *context, std::function<void()> onEnd)
{
    endHandler() = std::move(onEnd);
    install(context);
}
