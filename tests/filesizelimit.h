#pragma once

#include <QtGlobal>

#ifdef Q_OS_UNIX

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <csignal>
#include <functional>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

/// Runs work in a child process in which no file may grow beyond limit bytes.
/// SIGXFSZ is ignored there, so a write across the limit fails part way with
/// EFBIG, much as on a disk that fills up, and no root is needed to mount one.
/// Returns the text that work returned, or why the child gave none.
inline QString runWithFileSizeLimit(rlim_t limit, const std::function<QString()> &work)
{
    int channel[2];
    if (pipe(channel) != 0)
        return QStringLiteral("no pipe to the child process");
    const pid_t child = fork();
    if (child < 0)
        return QStringLiteral("no child process");
    if (child == 0) {
        close(channel[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit size;
        if (getrlimit(RLIMIT_FSIZE, &size) != 0)
            _exit(2);
        size.rlim_cur = limit;
        if (setrlimit(RLIMIT_FSIZE, &size) != 0)
            _exit(3);
        const QByteArray answer = work().toUtf8();
        for (qsizetype sent = 0; sent < answer.size();) {
            const ssize_t n = write(channel[1], answer.constData() + sent, size_t(answer.size() - sent));
            if (n < 0 && errno != EINTR)
                _exit(4);
            sent += qMax<ssize_t>(n, 0);
        }
        // Neither exit handlers nor the leak checker belong to the child.
        _exit(0);
    }

    close(channel[1]);
    QByteArray answer;
    bool hung = false;
    for (;;) {
        pollfd readable = {channel[0], POLLIN, 0};
        const int ready = poll(&readable, 1, 60000);
        if (ready == 0) {
            hung = true;
            kill(child, SIGKILL);
            break;
        }
        if (ready < 0 && errno == EINTR)
            continue;
        char buffer[4096];
        const ssize_t n = read(channel[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        answer.append(buffer, int(n));
    }
    close(channel[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (hung)
        return QStringLiteral("the child process hung");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("the child process failed (wait status %1)").arg(status);
    return QString::fromUtf8(answer);
}

#endif
